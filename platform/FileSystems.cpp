/*
 * Matches a file system type number against a fixed table and gives the name found there, or an
 * empty string when nothing matches.
 */
#include "platform/FileSystems.h"

namespace zarn::platform {

std::string OverwriteCannotErase(long type)
{
    struct Kind {
        unsigned long magic;
        const char* name;
    };
    static const Kind kinds[] = {
        {0x9123683E, "btrfs"},   {0x2FC12FC1, "zfs"},       {0x6969, "nfs"},       {0x794C7630, "overlay"},
        {0xFF534D42, "cifs"},    {0xFE534D42, "smb2"},      {0x517B, "smb"},       {0x65735546, "fuse"},
        {0xF2F52010, "f2fs"},    {0x3434, "nilfs"},         {0xCA451A4E, "bcachefs"}, {0x00C36400, "ceph"},
        {0x01021997, "9p"},      {0x5346414F, "afs"},       {0xF15F, "ecryptfs"},  {0x24051905, "ubifs"},
        {0x72B6, "jffs2"},       {0x73717368, "squashfs"},  {0x47504653, "gpfs"},  {0x0BD00BD0, "lustre"},
    };
    // Keeps the low 32 bits, since a type with its top bit set may arrive sign-extended:
    // 0xFFFFFFFFFF534D42 becomes 0xFF534D42 and matches the table.
    const auto magic = static_cast<unsigned long>(type) & 0xFFFFFFFFul;
    for (const Kind& kind : kinds)
        if (kind.magic == magic)
            return kind.name;
    return {};
}

} // namespace zarn::platform
