// The hand-off texts a second start of the program writes for the running
// one: the handle text and the passing text of file paths; and the message
// that carries them over the meeting socket.
//
// Input: byte 0 bit 0 set takes the rest as UTF-16LE units, clear reads it
// as UTF-8. The text is read as a handle text and as a passing text; it is
// also cut at U+001F into a list of paths that is joined and split again.
// The bytes after byte 0 are also read as a message from another start.

#include "FuzzSupport.h"

#include "instances/HandOffMessage.h"
#include "instances/HandOffText.h"

#include <vector>

using namespace yunjian;
using namespace yunjian::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const bool asUnits = (input.byte() & 1) != 0;
    const std::u16string text = textOf(input.rest(), asUnits);

    const std::int32_t handle = parseHandleText(text);
    check(parseHandleText(formatHandleText(handle)) == handle, "a written handle does not read back");

    // Read, written and read again, a passing text names the same paths.
    const std::vector<std::u16string> read = splitPassingText(text);
    for (const std::u16string& path : read) check(!path.empty(), "a passing text gave an empty path");
    check(splitPassingText(joinPassingText(read)) == read, "the paths of a passing text do not survive a round");

    // Any list of paths survives, except that empty paths are dropped. No
    // path holds U+0000, the character the other form separates with.
    std::vector<std::u16string> paths;
    std::vector<std::u16string> expected;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(u'\x1F', start);
        std::u16string path = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
        std::erase(path, u'\0');
        if (!path.empty()) expected.push_back(path);
        paths.push_back(std::move(path));
        if (end == std::u16string::npos) break;
        start = end + 1;
    }
    check(splitPassingText(joinPassingText(paths)) == expected, "joined paths do not split back into the same paths");

    // Bytes from a peer: whatever they are, reading them ends, and a
    // message that reads is written back as the same request.
    std::size_t messageSize = 0;
    const HandOffFrame frame = handOffFrameState(input.rest(), messageSize);
    HandOffRequest request;
    const bool decoded = decodeHandOffRequest(input.rest(), request);
    check(!decoded || frame == HandOffFrame::Complete, "an incomplete or refused message was read");
    check(frame != HandOffFrame::Complete || messageSize == input.rest().size(), "a whole message has another size");
    if (decoded) {
        HandOffRequest again;
        check(decodeHandOffRequest(encodeHandOffRequest(request), again) && again == request,
              "a message read and written again is another request");
    }
    const HandOffRequest fromText{expected, "", ""};
    check(decodeHandOffRequest(encodeHandOffRequest(fromText), request) && request == fromText,
          "a list of paths does not survive a message");
    return 0;
}
