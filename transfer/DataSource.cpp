/*
 * Reads from the source, then descrambles in place just the bytes obtained, even after a fault.
 */
#include "transfer/DataSource.h"


namespace zarn::stream {

Failure DescrambledData::Fill(unsigned char* out, std::size_t count, std::size_t& got)
{
    Failure fault = source_.Fill(out, count, got);
    if (scrambled_)
        scrambler_.Update({out, got});
    return fault;
}

} // namespace zarn::stream
