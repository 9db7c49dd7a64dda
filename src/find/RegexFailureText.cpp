#include "find/RegexFailureText.h"

#include "util/TextUtil.h"

namespace yunjian {

namespace {

struct Wording {
    int code;
    const char16_t* text;
};

// The compile errors a user meets while typing a pattern.
constexpr Wording kCompileErrors[] = {
    {101, u"表达式以单个反斜杠结尾"},
    {103, u"反斜杠后面是无法识别的字符"},
    {104, u"{} 量词中的数字顺序颠倒"},
    {105, u"{} 量词中的数字太大"},
    {106, u"字符类缺少结尾的 ]"},
    {107, u"字符类中有无效的转义"},
    {108, u"字符类中的范围顺序颠倒"},
    {109, u"量词前面没有可以重复的内容"},
    {111, u"(? 后面是无法识别的字符"},
    {114, u"缺少右括号"},
    {115, u"引用了不存在的分组"},
    {119, u"括号嵌套太深"},
    {120, u"表达式太大"},
    {122, u"多余的右括号"},
    {125, u"向后断言的长度不固定"},
    {130, u"未知的 POSIX 字符类名"},
    {142, u"分组名称有误"},
    {143, u"两个分组同名"},
    {146, u"\\p 或 \\P 的写法有误"},
    {147, u"\\p 或 \\P 后面是未知的属性"},
    {150, u"字符类中的范围无效"},
    {173, u"表达式中有代理码位"},
    {186, u"表达式太复杂"},
    {187, u"向后断言太长"},
};

// PCRE2's codes of a stopped search.
constexpr int kMatchLimit = -47;
constexpr int kNoMemory = -48;
constexpr int kDepthLimit = -52;
constexpr int kHeapLimit = -63;

}  // namespace

std::u16string regexFailureText(const RegexError& error) {
    const std::u16string english = utf16FromUtf8(regexEngineMessage(error.code));
    if (error.isCompileError()) {
        std::u16string text;
        for (const Wording& w : kCompileErrors)
            if (w.code == error.code) text = w.text;
        if (text.empty()) text = u"表达式有误：" + english;
        // PCRE2 reports the place where it noticed the error, which is just
        // behind the text at fault.
        if (error.offset == 0) return text + u"（表达式开头）";
        return text + u"（第 " + u16FromAscii(std::to_string(error.offset)) + u" 个字符之后）";
    }
    switch (error.code) {
    case kMatchLimit: return u"匹配步骤超过上限，表达式的回溯太多";
    case kDepthLimit:
    case kHeapLimit: return u"匹配所需的回溯内存超过上限，表达式的回溯太多";
    case kNoMemory: return u"内存不足";
    default: return u"匹配出错：" + english;
    }
}

}  // namespace yunjian
