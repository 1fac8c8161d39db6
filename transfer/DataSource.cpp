#include "transfer/DataSource.h"


namespace zarn::stream {

Fault DescrambledData::Fill(unsigned char* out, std::size_t count, std::size_t& got)
{
    Fault fault = source_.Fill(out, count, got);
    if (scrambled_)
        scrambler_.Update({out, got});
    return fault;
}

} // namespace zarn::stream
