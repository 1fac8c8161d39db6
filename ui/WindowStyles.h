/*
 * Names the bits that are joined with | into a 32-bit style word, and the codes controls send. The
 * WS_ bits lie in the upper half; the lower half depends on the kind of control, so 0x0001 is
 * ES_CENTER, SS_CENTER, BS_DEFPUSHBUTTON or LBS_NOTIFY.
 */
#pragma once
// Window, dialog and control style bits, with the values the templates use.

#include <cstdint>

namespace zarn::ui {

inline constexpr std::uint32_t WS_POPUP = 0x80000000;
inline constexpr std::uint32_t WS_CHILD = 0x40000000;
inline constexpr std::uint32_t WS_VISIBLE = 0x10000000;
inline constexpr std::uint32_t WS_DISABLED = 0x08000000;
// Equals WS_BORDER | WS_DLGFRAME, so a test for a caption has to compare both bits, not just find
// one set.
inline constexpr std::uint32_t WS_CAPTION = 0x00C00000;
inline constexpr std::uint32_t WS_BORDER = 0x00800000;
inline constexpr std::uint32_t WS_DLGFRAME = 0x00400000;
inline constexpr std::uint32_t WS_VSCROLL = 0x00200000;
inline constexpr std::uint32_t WS_HSCROLL = 0x00100000;
inline constexpr std::uint32_t WS_SYSMENU = 0x00080000;
inline constexpr std::uint32_t WS_GROUP = 0x00020000;
inline constexpr std::uint32_t WS_TABSTOP = 0x00010000;

inline constexpr std::uint32_t DS_MODALFRAME = 0x0080;

// Zero, so it cannot be tested with &; it means that neither ES_CENTER nor ES_RIGHT is set.
inline constexpr std::uint32_t ES_LEFT = 0x0000;
inline constexpr std::uint32_t ES_CENTER = 0x0001;
inline constexpr std::uint32_t ES_RIGHT = 0x0002;
inline constexpr std::uint32_t ES_LOWERCASE = 0x0010;
inline constexpr std::uint32_t ES_PASSWORD = 0x0020;
inline constexpr std::uint32_t ES_AUTOHSCROLL = 0x0080;

inline constexpr std::uint32_t SS_LEFT = 0x0000;
inline constexpr std::uint32_t SS_CENTER = 0x0001;
inline constexpr std::uint32_t SS_RIGHT = 0x0002;
inline constexpr std::uint32_t SS_ICON = 0x0003;
inline constexpr std::uint32_t SS_WHITERECT = 0x0006;
// The types under this mask are numbers, not bits: 0x0083 masked gives 3, SS_ICON, although the
// bits of SS_CENTER and SS_RIGHT are set.
inline constexpr std::uint32_t SS_TYPEMASK = 0x001F;
inline constexpr std::uint32_t SS_NOPREFIX = 0x0080;

inline constexpr std::uint32_t BS_PUSHBUTTON = 0x0000;
inline constexpr std::uint32_t BS_DEFPUSHBUTTON = 0x0001;
inline constexpr std::uint32_t BS_AUTOCHECKBOX = 0x0003;
// Mask before comparing here too: BS_AUTOCHECKBOX contains the bit of BS_DEFPUSHBUTTON.
inline constexpr std::uint32_t BS_TYPEMASK = 0x000F;

inline constexpr std::uint32_t LBS_NOTIFY = 0x0001;
inline constexpr std::uint32_t LBS_SORT = 0x0002;
inline constexpr std::uint32_t LBS_HASSTRINGS = 0x0040;
inline constexpr std::uint32_t LBS_NOINTEGRALHEIGHT = 0x0100;

// Notification codes a control sends with its command.
inline constexpr int BN_CLICKED = 0;
inline constexpr int EN_SETFOCUS = 0x0100;
inline constexpr int EN_KILLFOCUS = 0x0200;
// Compare codes with ==: this one equals EN_SETFOCUS | EN_KILLFOCUS.
inline constexpr int EN_CHANGE = 0x0300;

} // namespace zarn::ui
