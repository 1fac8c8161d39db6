#pragma once
// emscripten's libc++ (LLVM 14) lacks std::jthread: a thread that joins when
// it goes, enough for the code built into the page (which starts no thread).

#include <version>

#if !defined(__cpp_lib_jthread)
#include <thread>
#include <utility>

namespace std {

class jthread {
public:
    jthread() noexcept = default;
    template <class F, class... Args>
    explicit jthread(F&& f, Args&&... args) : thread_(std::forward<F>(f), std::forward<Args>(args)...)
    {
    }
    jthread(jthread&&) noexcept = default;
    jthread& operator=(jthread&& other) noexcept
    {
        if (thread_.joinable())
            thread_.join();
        thread_ = std::move(other.thread_);
        return *this;
    }
    ~jthread()
    {
        if (thread_.joinable())
            thread_.join();
    }
    bool joinable() const noexcept { return thread_.joinable(); }
    void join() { thread_.join(); }

private:
    std::thread thread_;
};

} // namespace std
#endif
