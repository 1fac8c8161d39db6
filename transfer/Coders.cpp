/*
 * Implements each coder as a list of stages, a flag and a function that works on one piece. Stages
 * flagged true take the pieces in order and may change the coder's members; the others run
 * alongside one another and change only their piece. Compressing, sealing and uuencoding, and
 * their reverses, build the result in a spare buffer, swap it in and set inText to match. Begin
 * edits the bytes that go out in front, so the order of the Begin calls decides their layout. A
 * returned failure fails the piece, while one left in piece.ending lets the data before it go on.
 */
#include "transfer/Coders.h"

#include <algorithm>

#include "codec/BlockCodec.h"
#include "codec/Crc32.h"
#include "codec/Generator.h"
#include "codec/Records.h"
#include "transfer/FileKeys.h"

namespace zarn::stream {
namespace {

// Moves bytes off the front of the piece's data into `front` until it holds
// `size` of them; true once it does.
bool TakeFront(Piece& piece, std::vector<unsigned char>& front, std::size_t size)
{
    // Takes no more than is missing: with 12 wanted, 5 held and 4 in the piece, all 4 move over,
    // the piece is left empty and the result is false. `front` must not already hold more than
    // `size`.
    const auto n = static_cast<std::ptrdiff_t>(std::min(size - front.size(), piece.bytes.size()));
    front.insert(front.end(), piece.bytes.begin(), piece.bytes.begin() + n);
    piece.bytes.erase(piece.bytes.begin(), piece.bytes.begin() + n);
    return front.size() == size;
}

} // namespace

std::vector<CoderStage> CheckCoder::Stages()
{
    // Each piece's CRC starts from 0 and needs nothing from its neighbours, so the costly part can
    // run in parallel; only the joining needs the order.
    return {{false,
             [](Piece& piece) {
                 piece.crc = UpdateCrc32(0, piece.Data());
                 return Failure::None;
             }},
            {true, [this](Piece& piece) {
                 // Joining needs the length of the later piece as well as its CRC; the result
                 // equals one CRC run over all the data.
                 crc_ = CombineCrc32(crc_, piece.crc, static_cast<std::int64_t>(piece.Data().size()));
                 return Failure::None;
             }}};
}

std::vector<CoderStage> CompressCoder::Stages()
{
    return {{false, [](Piece& piece) {
                 const std::span<const unsigned char> data = piece.Data();
                 // Rounds up, so two and a half chunks make three records; empty data makes none.
                 const std::size_t chunks = (data.size() + ChunkSize - 1) / ChunkSize;
                 // Room for the worst case, where no chunk shrinks. It is cut back to the bytes
                 // used after the loop.
                 piece.spare.resize(chunks * (RecordHeadSize + ChunkSize + CompressSlack));
                 std::size_t used = 0;
                 piece.parts.clear();
                 for (std::size_t at = 0; at < data.size(); at += ChunkSize) {
                     const std::size_t n = std::min(ChunkSize, data.size() - at);
                     const std::size_t record = WriteRecord(
                         data.subspan(at, n), {piece.spare.data() + used, RecordHeadSize + n + CompressSlack});
                     // A file step writes the length and the block apart.
                     piece.parts.push_back({RecordHeadSize, 0});
                     // The head's part advances the position by 0 and the block's by the n source
                     // bytes, so the position moves only once the whole record is out.
                     piece.parts.push_back({record - RecordHeadSize, static_cast<std::int64_t>(n)});
                     used += record;
                 }
                 piece.spare.resize(used);
                 piece.bytes.swap(piece.spare);
                 piece.inText = false;
                 return Failure::None;
             }}};
}

// Data that a failure ended is not looked at: the failure comes first.
Failure RestoreCoder::SplitRecords(Piece& piece)
{
    if (piece.ending != Failure::None)
        return piece.ending;
    if (records_.Update(piece.bytes, limit_, piece.records) == RecordDecoder::Result::TooLong)
        return Failure::Damaged;
    // With the limit reached, what is left may be whole records for later pieces. Below the limit,
    // bytes left at the end of the data can only be a record cut short.
    if (piece.dataEnded && !records_.End() && piece.records.size() < limit_)
        return Failure::Read;
    held_ = records_.Held();
    drained_ = piece.dataEnded && records_.End();
    // Comes after held_ and drained_ are set, because whoever waits for this turn reads them next.
    split_.Through(piece.index);
    return Failure::None;
}

std::vector<CoderStage> RestoreCoder::Stages()
{
    std::vector<CoderStage> stages;
    if (limit_ > 0)
        stages.push_back({true, [this](Piece& piece) { return SplitRecords(piece); }});
    // Works only from the record starts in the piece, whether the source or SplitRecords found
    // them, so pieces can be restored side by side.
    stages.push_back({false, [this](Piece& piece) {
                 // Every record gets room for BufferSize bytes, the most that one may restore to.
                 piece.spare.resize(piece.records.size() * BufferSize);
                 piece.parts.clear();
                 std::size_t used = 0;
                 for (std::size_t at : piece.records) {
                     const unsigned char* record = piece.bytes.data() + at;
                     const std::size_t length = RecordLength(record);
                     const auto n =
                         DecompressBlock({record + RecordHeadSize, length}, {piece.spare.data() + used, BufferSize});
                     if (!n && !keepBefore_)
                         return Failure::Damaged;
                     if (!n) {
                         // The records restored so far stay: if the third of five is damaged, the
                         // piece leaves with the bytes and parts of the first two.
                         piece.ending = Failure::Damaged;
                         break;
                     }
                     // The part's size is the restored length, but it advances by the stored one,
                     // head included, since the position counts input.
                     piece.parts.push_back({*n, static_cast<std::int64_t>(RecordHeadSize + length)});
                     used += *n;
                 }
                 piece.spare.resize(used);
                 piece.bytes.swap(piece.spare);
                 piece.inText = false;
                 return Failure::None;
             }});
    return stages;
}

Failure ScrambleCoder::Begin(std::vector<unsigned char>& front)
{
    // Without `make_` the coder scrambles and puts its check bytes in front; when descrambling
    // they arrive with the data instead.
    if (!make_)
        front.insert(front.end(), scrambler_.Check().begin(), scrambler_.Check().end());
    return Failure::None;
}

// The scrambler is made once the data begins (or ends before); data that
// ends inside the check bytes is cut short.
Failure ScrambleCoder::TakeCheck(Piece& piece)
{
    if (!made_) {
        if (piece.bytes.empty() && !piece.dataEnded)
            return Failure::None;
        scrambler_ = make_();
        made_ = true;
    }
    // The check may be spread over several pieces. If a failure already ended the data, None is
    // returned so that piece.ending keeps the earlier cause.
    if (!TakeFront(piece, check_, ScrambleCheckSize))
        return piece.dataEnded && piece.ending == Failure::None ? Failure::Read : Failure::None;
    // Set before the comparison, so after a mismatch End() still works from the scrambler's state,
    // with done_ at 0.
    checked_ = true;
    return scrambler_.CheckMatches(check_) ? Failure::None : Failure::WrongPassphrase;
}

void ScrambleCoder::End() const
{
    // Pieces are XORed by offset and in no fixed order, so the generator's state is worked out
    // from the count of bytes rather than left over from the last draw.
    if (checked_)
        RandomSeed = scrambler_.StateAt(static_cast<std::uint64_t>(done_));
    else if (made_)
        scrambler_.End();
}

// XOR is its own inverse: the same work scrambles and descrambles.
std::vector<CoderStage> ScrambleCoder::Stages()
{
    return {{true,
             [this](Piece& piece) {
                 if (!checked_)
                     if (Failure failure = TakeCheck(piece); failure != Failure::None)
                         return failure;
                 // Fixes the piece's place in the keystream while the order is known: pieces of
                 // 100 and 50 bytes get offsets 0 and 100. The check bytes are already gone and do
                 // not count.
                 piece.offset = done_;
                 done_ += static_cast<std::int64_t>(piece.bytes.size());
                 return Failure::None;
             }},
            {false, [this](Piece& piece) {
                 // Before the check is whole the pieces are empty and the scrambler may change.
                 if (!piece.bytes.empty())
                     scrambler_.UpdateAt(static_cast<std::uint64_t>(piece.offset), piece.bytes);
                 return Failure::None;
             }}};
}

Failure EncryptCoder::Begin(std::vector<unsigned char>& front)
{
    SecretBytes key;
    std::vector<std::uint8_t> keyPart;
    const Failure made = MakeFileKey(keys_, key, keyPart);
    // Called even when making the key failed, so the caller learns that the attempt is over before
    // the failure is returned.
    if (keyMade_)
        keyMade_();
    if (made != Failure::None)
        return made;
    std::vector<std::uint8_t> start;
    if (!framer_.Begin(key, keyPart, header_, metadata_, start))
        return Failure::NoMemory;
    // Appends after anything already in front; the header is put before it by HeaderCoder.
    front.insert(front.end(), start.begin(), start.end());
    return Failure::None;
}

// The framer keeps an unfinished piece for the next piece of data.
std::vector<CoderStage> EncryptCoder::Stages()
{
    // One stage in order, because the framer carries its state from piece to piece.
    return {{true, [this](Piece& piece) {
                 const std::span<const unsigned char> data = piece.Data();
                 piece.spareText.clear();
                 std::vector<Piece::Part> parts;
                 std::size_t at = 0;
                 for (const Piece::Part& part : piece.parts) {
                     const std::size_t before = piece.spareText.size();
                     framer_.Update(data.subspan(at, part.size), piece.spareText);
                     // The size is measured as growth of the output, because sealing changes the
                     // length and the framer may hold bytes back. The advance is kept as it came.
                     parts.push_back({piece.spareText.size() - before, part.advance});
                     at += part.size;
                 }
                 // A piece without parts is sealed whole here, as are bytes behind the last part.
                 framer_.Update(data.subspan(at), piece.spareText);
                 // Data that a failed read ended gets no last chunk.
                 if (piece.last && piece.ending == Failure::None) {
                     const std::size_t before = piece.spareText.size();
                     framer_.End(piece.spareText);
                     // Advances by 0, because the input in the last chunk was counted with the
                     // parts before.
                     parts.push_back({piece.spareText.size() - before, 0});
                 }
                 piece.parts = std::move(parts);
                 piece.text.swap(piece.spareText);
                 piece.inText = true;
                 return Failure::None;
             }}};
}

// Binds the framer to the coder's own one. A filled opening_ tells the stage that the prefix must
// still be taken off the data.
DecryptCoder::DecryptCoder(const FileKeys& keys, const ZarnHeader& header, std::function<void()> tried)
    : framer_(own_), opening_(Opening {keys, StoredForm(header), std::move(tried), {}})
{
}

// Gathers the data until the prefix is whole, then finds the key and begins
// the framer on it; the data after the prefix stays in the piece.
Failure DecryptCoder::Open(Piece& piece)
{
    Opening& opening = *opening_;
    opening.held.insert(opening.held.end(), piece.bytes.begin(), piece.bytes.end());
    piece.bytes.clear();
    std::size_t at = 0;
    bool cut = false;
    // Serves OpenFileKey from the held bytes. A request for more than is left sets `cut`, and the
    // Damaged it returns only stops the attempt; the code below decides what it means.
    const ReadExactly read = [&](std::uint8_t* into, std::size_t count) {
        if (opening.held.size() - at < count) {
            cut = true;
            return Failure::Damaged;
        }
        std::copy_n(opening.held.begin() + static_cast<std::ptrdiff_t>(at), count, into);
        at += count;
        return Failure::None;
    };
    OpenedKey opened;
    Failure failure = OpenFileKey(opening.stored.ScramblingMethod, opening.keys, read, opened);
    // More data may complete the prefix, so opening_ stays set and the next piece tries again from
    // the first held byte. This piece goes on empty.
    if (cut && !piece.dataEnded)
        return Failure::None;
    // Reached once, when the prefix is whole, the key was refused or the data ended.
    opening.tried();
    // A failed read that cut the prefix is the failure.
    if (cut && piece.ending != Failure::None)
        failure = Failure::None;
    else if (failure == Failure::None) {
        const std::span<const std::uint8_t, HeaderSize> header(reinterpret_cast<const std::uint8_t*>(&opening.stored),
                                                               HeaderSize);
        failure = FaultOf(framer_.Begin(opened.key, opened.prefix, header, opened.layout, opened.wrongKeyFirst));
        // What follows the prefix becomes the piece's data, so the stage goes straight on to open
        // it.
        piece.bytes.assign(opening.held.begin() + static_cast<std::ptrdiff_t>(at), opening.held.end());
    }
    // Ends the opening phase and releases the keys and held bytes. `opening` refers into it and
    // must not be used after this.
    opening_.reset();
    return failure;
}

std::vector<CoderStage> DecryptCoder::Stages()
{
    return {{true, [this](Piece& piece) {
                 if (opening_)
                     if (Failure failure = Open(piece); failure != Failure::None || opening_)
                         return failure;
                 const std::span<const unsigned char> data = piece.Data();
                 std::vector<Piece::Part> parts;
                 piece.spare.clear();
                 // Keeps a piece opened; false once the framer failed.
                 auto opened = [&](OpenResult result, std::span<const std::uint8_t> plain) {
                     // A failure goes into piece.ending instead of being returned, so the
                     // plaintext opened before it still leaves with the piece.
                     if (const Failure failure = FaultOf(result); failure != Failure::None) {
                         // A failed read before comes first.
                         if (piece.ending == Failure::None)
                             piece.ending = failure;
                         return false;
                     }
                     piece.spare.insert(piece.spare.end(), plain.begin(), plain.end());
                     if (!plain.empty())
                         parts.push_back({plain.size(), 0});
                     return true;
                 };
                 bool open = true;
                 auto update = [&](std::span<const unsigned char> rest) {
                     // One call may take only some of the bytes, so the rest is fed again until it
                     // is used up or a chunk fails.
                     while (open && !rest.empty()) {
                         std::size_t used = 0;
                         std::span<const std::uint8_t> plain;
                         open = opened(framer_.Update(rest, used, plain), plain);
                         rest = rest.subspan(used);
                     }
                     return open;
                 };
                 std::size_t at = 0;
                 for (const Piece::Part& part : piece.parts) {
                     if (!update(data.subspan(at, part.size)))
                         break;
                     at += part.size;
                     // Plaintext parts advance by 0 and this empty part by the whole input part,
                     // so the position moves only after all its plaintext. A part that fails moves
                     // nothing.
                     parts.push_back({0, part.advance});
                 }
                 // Data beyond the parts (a stream's piece has none).
                 if (open)
                     update(data.subspan(at));
                 // The framer is closed only after data that ended cleanly, and ended_ keeps a
                 // later piece that is also marked as ended from closing it twice.
                 if (open && piece.dataEnded && piece.ending == Failure::None && !ended_) {
                     ended_ = true;
                     std::span<const std::uint8_t> plain;
                     (void)opened(framer_.End(plain), plain);
                 }
                 piece.parts = std::move(parts);
                 piece.bytes.swap(piece.spare);
                 piece.inText = false;
                 return Failure::None;
             }}};
}

Failure HeaderCoder::Begin(std::vector<unsigned char>& front)
{
    // Inserted at the beginning, ahead of what earlier coders put there. The coder holds only a
    // span, so the header must outlive it.
    front.insert(front.begin(), header_.begin(), header_.end());
    return Failure::None;
}

std::vector<CoderStage> StripHeaderCoder::Stages()
{
    return {{true, [this](Piece& piece) {
                 // Short pieces may each give a few bytes and leave empty; once the header is
                 // whole, later pieces pass untouched.
                 if (header_.size() < HeaderSize)
                     (void)TakeFront(piece, header_, HeaderSize);
                 return Failure::None;
             }}};
}

Failure UuEncodeCoder::Begin(std::vector<unsigned char>& front)
{
    // Everything the earlier coders put in front is to be uuencoded, so it starts the first data
    // line, and the plain begin line takes its place. This Begin must therefore run after theirs.
    lines_ = UuLineCarry(front);
    front.assign(beginLine_.begin(), beginLine_.end());
    return Failure::None;
}

// The bytes of an unfinished line pass from piece to piece, in order; the
// lines of each piece are then made alongside the others'.
std::vector<CoderStage> UuEncodeCoder::Stages()
{
    return {{true,
             [this](Piece& piece) {
                 // Gives the piece the bytes left over from the one before and keeps its own
                 // unfinished line for the next. This must run in order; the stage after it needs
                 // only the piece.
                 lines_.HandOn(piece.Data(), piece.last, piece.head);
                 return Failure::None;
             }},
            {false, [this](Piece& piece) {
                 const std::span<const unsigned char> data = piece.Data();
                 piece.spareText.clear();
                 // Counts the bytes that go into this piece's lines. With lines of 45 bytes, a
                 // head of 10 and 100 of data make two lines of 90 bytes, and 20 pass on; the last
                 // piece uses all 110.
                 const std::size_t count = UuLineCarry::LineBytes(piece.head.size() + data.size(), piece.last);
                 AppendUuLines(piece.head, data, count, piece.spareText);
                 if (piece.last)
                     piece.spareText.insert(piece.spareText.end(), endLines_.begin(), endLines_.end());
                 piece.text.swap(piece.spareText);
                 piece.inText = true;
                 return Failure::None;
             }}};
}

std::vector<CoderStage> UuDecodeCoder::Stages()
{
    return {{true, [this](Piece& piece) {
                 Decode(piece);
                 return Failure::None;
             }}};
}

void UuDecodeCoder::Decode(Piece& piece)
{
    using Line = UuTextDecoder::Line;
    std::span<const unsigned char> text = piece.Data();
    // After a failed read the text counts as going on, so a half-read line is not taken for its
    // last one.
    const bool end = piece.dataEnded && piece.ending == Failure::None;
    // A line decodes to fewer bytes than it takes.
    piece.spare.resize(text_.Pending() + text.size() + UuDecodeReach);
    piece.parts.clear();
    std::size_t used = 0;
    // A part advances by the text taken since the part before, so the advances add up to
    // Position().
    auto addPart = [&](std::size_t size) {
        piece.parts.push_back({size, text_.Position() - parted_});
        parted_ = text_.Position();
    };
    // Starts from the stored state, so once the text is over later pieces yield no bytes. The loop
    // works on a copy and stores it back afterwards, since other threads read the member.
    Line ending = ending_;
    for (Line line; ending == Line::More && (line = text_.Take(text, end)) != Line::More;) {
        // Any other result ends the text; the loop condition then stops before Take is called
        // again.
        if (line != Line::Begin && line != Line::Data) {
            ending = line;
            continue;
        }
        const std::size_t count = line == Line::Data ? text_.Count() : 0;
        if (count > 0)
            text_.Decode(piece.spare.data() + used);
        used += count;
        decoded_ += count;
        if (perLine_)
            addPart(count);
        // Having enough counts as a proper end, so the piece leaves without a failure.
        if (decoded_ >= enough_)
            ending = Line::End;
    }
    ending_ = ending;
    begun_ = text_.Begun();
    // Added even when no bytes were decoded, so that the text taken still moves the position.
    if (!perLine_)
        addPart(used);
    position_ = text_.Position();
    piece.spare.resize(used);
    piece.bytes.swap(piece.spare);
    piece.inText = false;
    // A finished text clears even a failed read, since nothing after "end" matters. While the text
    // goes on, the piece keeps the ending it came with.
    if (ending == Line::End)
        piece.ending = Failure::None;
    else if (ending != Line::More)
        piece.ending = Failure::DamagedUuencode;
}

Failure TextPieces::Fill(Piece& piece)
{
    // Reads only what fills the block beside the kept text: with a block of 4096 and 30 bytes
    // pending, 4066. The coder must have decoded the piece before, or Pending() is out of date.
    piece.bytes.resize(block_ - text_.Pending());
    // A text that is over gives a plain end even when a stop is requested; otherwise the stop
    // counts as a failed read.
    const std::int64_t n = text_.Over()                 ? 0
                           : platform::StopRequested() ? -1
                                                       : read_(piece.bytes.data(), piece.bytes.size());
    piece.bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    piece.ending = n < 0 ? Failure::Read : Failure::None;
    // A failed read also makes this the last piece; only piece.ending tells it from a normal end.
    piece.last = piece.dataEnded = n <= 0;
    // The read's failure travels in the piece, so the decoder still sees it and can settle how the
    // text ended.
    return Failure::None;
}

} // namespace zarn::stream
