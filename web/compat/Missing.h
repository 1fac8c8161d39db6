#pragma once
// What emscripten's libc and libc++ lack, included ahead of every source of
// the page's build; the calls are in Missing.cpp.

#include <version>

#include <fcntl.h>
#include <stdio.h>

// Linux's rename that refuses to replace (RENAME_NOREPLACE, its only flag here).
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 1
extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags);
#endif

// libc++ of LLVM 14 lacks std::jthread: a thread that joins when it goes,
// enough for the code built into the page (which starts no thread).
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
