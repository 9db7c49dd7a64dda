#include "instances/HandOffMessage.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yunjian {
namespace {

using test::rawUnits;

// Every list comes back exactly, whatever its names hold: the message
// carries lengths, not separators.
TEST(HandOffMessage, EveryListComesBackWhole) {
    struct Case {
        const char* name;
        HandOffRequest request;
    };
    const Case cases[] = {
        {"two ordinary paths", {{u"/home/a.txt", u"/home/新 建.txt"}, "", ""}},
        {"a line feed inside a name", {{u"/tmp/one\ntwo.txt", u"/tmp/b.txt"}, "", ""}},
        {"CR LF and outer blanks", {{u"/tmp/x\r\ny", u" /tmp/lead", u"/tmp/trail\u3000"}, "", ""}},
        {"a name that is not UTF-8", {{u"/tmp/caf" + rawUnits("E9") + u".txt", u"/tmp/" + rawUnits("FF FE")}, "", ""}},
        {"only come to the front", {{}, "", ""}},
        {"with the desktop's startup id and token",
         {{u"/a"}, "launcher-42_TIME1234", std::string("tok\0en", 6)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string message = encodeHandOffRequest(c.request);
        std::size_t size = 0;
        ASSERT_EQ(handOffFrameState(message, size), HandOffFrame::Complete);
        EXPECT_EQ(size, message.size());
        HandOffRequest back;
        ASSERT_TRUE(decodeHandOffRequest(message, back));
        EXPECT_EQ(back, c.request);
    }
}

// A message arrives in pieces of any size: it is incomplete until its last
// byte, whatever the cut.
TEST(HandOffMessage, IsCompleteOnlyWithItsLastByte) {
    const std::string message = encodeHandOffRequest({{u"/tmp/a.txt", u"/tmp/b\nc"}, "id", ""});
    for (std::size_t cut = 0; cut < message.size(); ++cut) {
        SCOPED_TRACE(cut);
        std::size_t size = 0;
        ASSERT_EQ(handOffFrameState(std::string_view(message).substr(0, cut), size), HandOffFrame::Incomplete);
        HandOffRequest request;
        EXPECT_FALSE(decodeHandOffRequest(std::string_view(message).substr(0, cut), request));
    }
}

// Bytes from anyone else are refused as soon as they show it, and a stated
// length beyond any list is never waited for.
TEST(HandOffMessage, StrangersAreRefused) {
    const std::string good = encodeHandOffRequest({{u"/a"}, "", ""});
    std::string otherTag = good;
    otherTag[5] = 'X';
    std::string huge = good;
    huge[3] = '\x7F';
    std::string lyingField = good;
    lyingField[9] = '\x30';  // the startup id's length runs past the end
    std::string otherVersion = good;
    otherVersion[8] = 2;
    struct Case {
        const char* name;
        std::string bytes;
        HandOffFrame frame;
    };
    const Case cases[] = {
        {"another program's greeting", "GET / HTTP/1.0\r\n\r\n", HandOffFrame::Invalid},
        {"a wrong tag, known after its first byte", good.substr(0, 5).replace(4, 1, "Z"), HandOffFrame::Invalid},
        {"a wrong tag", otherTag, HandOffFrame::Invalid},
        {"a length beyond the largest message", huge.substr(0, 8), HandOffFrame::Invalid},
        {"bytes after the message", good + "x", HandOffFrame::Invalid},
        {"a field longer than the message", lyingField, HandOffFrame::Complete},
        {"another version", otherVersion, HandOffFrame::Complete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t size = 0;
        EXPECT_EQ(handOffFrameState(c.bytes, size), c.frame);
        HandOffRequest request;
        EXPECT_FALSE(decodeHandOffRequest(c.bytes, request));
    }
}

}  // namespace
}  // namespace yunjian
