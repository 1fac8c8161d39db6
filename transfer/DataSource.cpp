#include "transfer/DataSource.h"

#include "codec/Generator.h"

namespace zarn::stream {

Fault DescrambledData::Fill(unsigned char* out, std::size_t count, std::size_t& got)
{
    Fault fault = source_.Fill(out, count, got);
    if (scrambled_)
        seed_ = XorWithDrawsFrom(seed_, {out, got});
    return fault;
}

} // namespace zarn::stream
