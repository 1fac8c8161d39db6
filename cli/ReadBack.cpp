#include "cli/ReadBack.h"

#include <sodium.h>
#include <sys/vfs.h>
#include <vector>

#include "cli/StreamSource.h"
#include "cli/StreamTransfer.h"

namespace zarn::cli {
namespace {

// Sums what is written to it; keeps nothing.
class DigestOutput final : public stream::Output {
public:
    DigestOutput() { crypto_generichash_init(&state_, nullptr, 0, std::tuple_size_v<DataDigest>); }
    bool Write(std::span<const unsigned char> bytes) override
    {
        crypto_generichash_update(&state_, bytes.data(), bytes.size());
        return true;
    }
    const std::string& Name() const override { return name_; }
    DataDigest Final()
    {
        DataDigest digest {};
        crypto_generichash_final(&state_, digest.data(), digest.size());
        return digest;
    }

private:
    crypto_generichash_state state_ {};
    std::string name_ = "memory";
};

} // namespace

std::optional<DataDigest> DigestOf(const std::string& path, DataOf what, const std::string& passphrase,
                                   Console& console, ConsoleHost& host, unsigned threads)
{
    StreamSource source;
    if (!source.Open(path, console, host) || !source.Probe(host))
        return std::nullopt;
    DigestOutput output;
    if (what == DataOf::Bytes) {
        stream::ReplayInput& input = source.Input();
        std::vector<unsigned char> buffer(stream::IoSize);
        for (;;) {
            const std::int64_t n = input.Read(buffer.data(), buffer.size());
            if (n < 0) {
                host.ReportReadError(source.Shown());
                return std::nullopt;
            }
            if (n == 0)
                break;
            (void)output.Write({buffer.data(), static_cast<std::size_t>(n)});
        }
        if (!source.ReadAsOpened(host))
            return std::nullopt;
        return output.Final();
    }
    TransferRequest request;
    request.source = source.Path();
    request.compress = request.uuencode = request.headerAnswer = false;
    const bool decode = what == DataOf::Decoded && source.Kind().hasHeader;
    if (decode)
        request.passphrase = passphrase;
    // Without a header the data is the file's, uudecoded when it is uuencoded.
    TransferOutcome outcome = RunStream(host, source, request, decode, output, threads);
    sodium_memzero(request.passphrase.data(), request.passphrase.size());
    if (outcome != TransferOutcome::Successful)
        return std::nullopt;
    return output.Final();
}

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
    const auto magic = static_cast<unsigned long>(type) & 0xFFFFFFFFul;
    for (const Kind& kind : kinds)
        if (kind.magic == magic)
            return kind.name;
    return {};
}

std::string OverwriteCannotEraseAt(const std::string& path)
{
    struct statfs fs {};
    if (::statfs(path.c_str(), &fs) != 0)
        return "unknown";
    return OverwriteCannotErase(static_cast<long>(fs.f_type));
}

} // namespace zarn::cli
