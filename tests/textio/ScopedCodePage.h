// Sets the active code page for the life of a test and puts the previous
// one back.
#pragma once

#include "platform/ActiveCodePage.h"

namespace yunjian::test {

class ScopedCodePage {
public:
    explicit ScopedCodePage(int codePage) : previous_(activeCodePage()) { setActiveCodePage(codePage); }
    ~ScopedCodePage() { setActiveCodePage(previous_); }
    ScopedCodePage(const ScopedCodePage&) = delete;
    ScopedCodePage& operator=(const ScopedCodePage&) = delete;

private:
    int previous_;
};

}  // namespace yunjian::test
