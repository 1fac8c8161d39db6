/*
 * Computes a digest of a file's data without storing that data. DigestOf opens and probes the
 * source, then either reads its bytes directly or lets RunStream write the converted data into a
 * DigestOutput. Both ways end in Final(), which is reached only after the whole run succeeded, so
 * a partial sum is never returned.
 */
#include "cli/ReadBack.h"

#include <sodium.h>
#include <vector>

#include "cli/StreamSource.h"
#include "cli/StreamTransfer.h"

namespace zarn::cli {
namespace {

// Sums what is written to it; keeps nothing.
class DigestOutput final : public stream::Output {
public:
    // No key is given, so equal data gives equal digests in separate runs.
    DigestOutput() { crypto_generichash_init(&state_, nullptr, 0, std::tuple_size_v<DataDigest>); }
    bool Write(std::span<const unsigned char> bytes) override
    {
        crypto_generichash_update(&state_, bytes.data(), bytes.size());
        return true;
    }
    const std::string& Name() const override { return name_; }
    // Ends the hash: call it once, after the last Write.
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
        // Checked after the last byte and before the digest is handed out.
        if (!source.ReadAsOpened(host))
            return std::nullopt;
        return output.Final();
    }
    TransferRequest request;
    request.source = source.Path();
    request.compress = request.uuencode = request.headerAnswer = false;
    // Depends on what Probe found, so it must come after it. Decoded data of a file without a
    // header takes the same way as Uudecoded, and the passphrase is then not copied.
    const bool decode = what == DataOf::Decoded && source.Kind().hasHeader;
    if (decode)
        request.passphrase = passphrase;
    // Without a header the data is the file's, uudecoded when it is uuencoded.
    TransferOutcome outcome = RunStream(host, source, request, decode, output, threads);
    // Wiped before the outcome is tested, so a failed run leaves no copy in the request either.
    // The caller's own passphrase is untouched.
    sodium_memzero(request.passphrase.data(), request.passphrase.size());
    if (outcome != TransferOutcome::Successful)
        return std::nullopt;
    return output.Final();
}

} // namespace zarn::cli
