#include "textio/EncodingGuess.h"

#include "platform/WholeFileReader.h"
#include "textio/CharsetCatalogue.h"
#include "textio/CodePageConversion.h"
#include "textio/EncodingDetection.h"
#include "textio/TextFileReading.h"
#include "util/TextUtil.h"
#include "util/Utf.h"

#include <unicode/uchar.h>
#include <unicode/ucsdet.h>
#include <uchardet/uchardet.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace yunjian {
namespace {

// What the two statistical detectors and the prior are worth. The Mozilla
// detector (uchardet) names one charset and is right far more often than
// ICU's, whose confidences rank the rest; the legacy code page settles
// near ties.
constexpr double kUchardetVote = 70;
constexpr double kIcuVoteScale = 0.25;  // times ICU's confidence (0..100)
constexpr double kLegacyPrior = 12;
// What the legacy code page adds, beside its prior, when the sample holds
// almost nothing to tell charsets apart (none of 16 non-ASCII bytes on);
// a few bytes that any of many charsets read cleanly are most likely the
// user's own legacy charset.
constexpr double kThinEvidencePrior = 80;
constexpr std::size_t kFullEvidenceBytes = 16;
// A guess at least this sure is applied without asking.
constexpr int kConfidentFrom = 60;
// A candidate after the best one is listed from this confidence on.
constexpr int kListedFrom = 5;
// The bytes each candidate decodes to be weighed.
constexpr std::size_t kMeasureBytes = std::size_t(16) << 10;

std::string upperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// Whether the bytes hold a GB18030 four-byte sequence, which GBK lacks.
bool hasGb18030FourByte(std::string_view bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i + 3 < n; ++i) {
        if (p[i] < 0x81) continue;
        if (p[i] <= 0xFE && p[i + 1] >= 0x30 && p[i + 1] <= 0x39 && p[i + 2] >= 0x81 && p[i + 2] <= 0xFE &&
            p[i + 3] >= 0x30 && p[i + 3] <= 0x39)
            return true;
        ++i;  // a lead byte takes its second byte with it
    }
    return false;
}

// The catalogue's spelling of a detector's charset name ("UTF-8" for UTF-8
// and ASCII); empty for charsets the editor does not offer.
std::u16string catalogueName(std::string_view detectorName, std::string_view sample) {
    const std::string upper = upperAscii(detectorName);
    if (upper.empty()) return {};
    if (upper == "UTF-8" || upper == "ASCII" || upper == "US-ASCII") return u"UTF-8";
    if (upper == "UTF-16LE" || upper == "UTF-16BE") return u16FromAscii(upper);
    if (upper == "GB18030") return hasGb18030FourByte(sample) ? u"GB18030" : u"GBK";
    if (upper == "GB2312" || upper == "EUC-CN" || upper == "CP936") return u"GBK";
    if (upper == "UHC" || upper == "CP949") return u"EUC-KR";
    if (upper == "SJIS" || upper == "CP932" || upper == "WINDOWS-31J") return u"Shift_JIS";
    if (upper == "TIS-620") return u"windows-874";
    if (upper == "ISO-8859-8-I") return u"ISO-8859-8";
    if (upper == "CP866") return u"IBM866";
    const CatalogueCharset* charset = findCatalogueCharset(u16FromAscii(upper));
    return charset != nullptr ? std::u16string(charset->name) : std::u16string();
}

// The converter that reads a candidate.
std::string converterOf(const std::u16string& name) {
    if (name == u"UTF-8" || name == u"UTF-16LE" || name == u"UTF-16BE") return utf8FromUtf16(name);
    const CatalogueCharset* charset = findCatalogueCharset(name);
    return charset != nullptr ? std::string(charset->converter) : std::string();
}

struct Candidate {
    std::u16string name;
    double votes = 0;
    bool fromDetector = false;
    int icuConfidence = 0;
    // Measured on the decoded sample.
    std::size_t rawBytes = 0;
    std::size_t nonAscii = 0;  // characters above U+007F, raw bytes aside
    std::size_t odd = 0;       // of them unassigned, private-use, C1 controls or U+FFFD
    std::size_t glued = 0;     // symbols that touch a letter (see measure)
    bool decoded = false;
    double score = 0;
};

// Characters a real text hardly holds: what a wrong charset makes of bytes
// its table leaves empty or gives to vendors.
bool isOddCharacter(UChar32 c) {
    if (c >= 0x80 && c <= 0x9F) return true;
    if (c == 0xFFFD) return true;
    const int8_t type = u_charType(c);
    return type == U_UNASSIGNED || type == U_PRIVATE_USE_CHAR;
}

bool isLetter(UChar32 c) {
    return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0;
}

// A symbol (not a punctuation mark or a digit) that touches a letter: where
// two charsets of one script differ, one of them makes a letter of a byte
// the other makes a symbol of ("½" for "œ", "╕" for "і").
bool isSymbolLike(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_S_MASK | U_GC_NO_MASK)) != 0;
}

void measure(Candidate& candidate, std::string_view sample) {
    const std::string converter = converterOf(candidate.name);
    if (converter.empty()) return;
    std::u16string text;
    CodePageDecoding decoding;
    if (!decodeToUtf16(converter, sample, text, &decoding)) return;
    candidate.decoded = true;
    UChar32 before = 0;     // the character before the one looked at
    bool symbolBefore = false;  // it was a symbol that no letter preceded
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            if (symbolBefore && isLetter(unit)) ++candidate.glued;
            symbolBefore = false;
            before = unit;
            continue;
        }
        if (isRawByteUnit(unit)) {
            ++candidate.rawBytes;
            symbolBefore = false;
            before = 0;
            continue;
        }
        UChar32 c = unit;
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1]) && !isRawByteUnit(text[i + 1])) {
            c = 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        ++candidate.nonAscii;
        if (isOddCharacter(c)) ++candidate.odd;
        const bool letter = isLetter(c);
        if (isSymbolLike(c)) {
            if (isLetter(before)) {
                ++candidate.glued;
                symbolBefore = false;
            } else {
                symbolBefore = true;
            }
        } else {
            if (symbolBefore && letter) ++candidate.glued;
            symbolBefore = false;
        }
        before = c;
    }
}

// A sample that stops inside a file may cut its last character: the sample
// ends after its last line feed when it has one in its second half.
std::string_view wholeLines(std::string_view sample, bool cut) {
    if (!cut) return sample;
    const std::size_t lastLf = sample.rfind('\n');
    if (lastLf != std::string_view::npos && lastLf >= sample.size() / 2) return sample.substr(0, lastLf + 1);
    return sample.substr(0, sample.size() - 3);
}

std::size_t nonAsciiBytes(std::string_view bytes) {
    return static_cast<std::size_t>(
        std::count_if(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
}

// Mozilla's detector: one charset, no confidence.
std::string uchardetName(std::string_view sample) {
    struct Deleter {
        void operator()(uchardet* detector) const { uchardet_delete(detector); }
    };
    std::unique_ptr<uchardet, Deleter> detector(uchardet_new());
    if (!detector) return {};
    if (uchardet_handle_data(detector.get(), sample.data(), sample.size()) != 0) return {};
    uchardet_data_end(detector.get());
    const char* name = uchardet_get_charset(detector.get());
    return name != nullptr ? std::string(name) : std::string();
}

struct IcuMatch {
    std::string name;
    int confidence = 0;
};

// ICU's detector: every charset it recognises, with a confidence.
std::vector<IcuMatch> icuMatches(std::string_view sample) {
    std::vector<IcuMatch> matches;
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&status);
    if (U_FAILURE(status)) return matches;
    // ICU reads at most 8000 bytes of the input anyway.
    const std::string_view head = sample.substr(0, 8000);
    ucsdet_setText(detector, head.data(), static_cast<int32_t>(head.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** found = U_SUCCESS(status) ? ucsdet_detectAll(detector, &count, &status) : nullptr;
    if (U_SUCCESS(status) && found != nullptr) {
        for (int32_t i = 0; i < count; ++i) {
            UErrorCode nameStatus = U_ZERO_ERROR;
            const char* name = ucsdet_getName(found[i], &nameStatus);
            const int32_t confidence = ucsdet_getConfidence(found[i], &nameStatus);
            if (U_SUCCESS(nameStatus) && name != nullptr) matches.push_back({name, confidence});
        }
    }
    ucsdet_close(detector);
    return matches;
}

Candidate& candidateNamed(std::vector<Candidate>& candidates, const std::u16string& name) {
    for (Candidate& candidate : candidates) {
        if (candidate.name == name) return candidate;
    }
    candidates.push_back(Candidate{name});
    return candidates.back();
}

// Charsets of one script that read most bytes alike: a detector that tells
// the script often takes one for another. The bytes they read otherwise
// decide between them.
const std::vector<std::vector<std::u16string>>& families() {
    static const std::vector<std::vector<std::u16string>> kFamilies = {
        {u"GBK", u"GB18030"},
        {u"Big5", u"Big5-HKSCS"},
        {u"KOI8-R", u"KOI8-U"},
        {u"windows-1252", u"ISO-8859-1", u"ISO-8859-15"},
        {u"windows-1250", u"ISO-8859-2"},
        {u"windows-1257", u"ISO-8859-13", u"ISO-8859-4"},
        {u"windows-1254", u"ISO-8859-9"},
        {u"windows-1253", u"ISO-8859-7"},
        {u"windows-1255", u"ISO-8859-8"},
        {u"windows-1256", u"ISO-8859-6"},
        {u"windows-874", u"ISO-8859-11"},
    };
    return kFamilies;
}

const std::vector<std::u16string>* familyOf(const std::u16string& name) {
    for (const auto& family : families()) {
        if (std::find(family.begin(), family.end(), name) != family.end()) return &family;
    }
    return nullptr;
}

// The Windows page that holds every character of an ISO page at the same
// bytes and more in 0x80..0x9F; empty for other charsets.
std::u16string widerRelative(const std::u16string& name) {
    if (name == u"ISO-8859-1") return u"windows-1252";
    if (name == u"ISO-8859-9") return u"windows-1254";
    if (name == u"ISO-8859-13") return u"windows-1257";
    if (name == u"ISO-8859-8") return u"windows-1255";
    if (name == u"ISO-8859-11") return u"windows-874";
    return {};
}

std::size_t flaws(const Candidate& candidate) {
    return candidate.rawBytes + candidate.odd + candidate.glued;
}

int confidenceOf(const Candidate& candidate, std::size_t evidence) {
    // Few non-ASCII bytes say little, whatever the detectors think: two or
    // three characters of a double-byte charset read as well as something
    // in many a single-byte one, and then the legacy code page should
    // decide. Full weight from 14 bytes on.
    // A 7-bit charset's characters are its evidence: escapes say no less.
    evidence = std::max(evidence, 2 * candidate.nonAscii);
    const double weight =
        std::min(1.0, static_cast<double>(evidence + 2) / static_cast<double>(kFullEvidenceBytes));
    const double value = candidate.score * weight;
    return static_cast<int>(std::lround(std::clamp(value, 0.0, 99.0)));
}

}  // namespace

std::u16string legacyCharsetName(int codePage) {
    switch (codePage) {
    case 936: return u"GBK";
    case 54936: return u"GB18030";
    case 52936: return u"HZ-GB-2312";
    case 950: return u"Big5";
    case 932: return u"Shift_JIS";
    case 51932: case 20932: return u"EUC-JP";
    case 50220: return u"ISO-2022-JP";
    case 949: case 51949: return u"EUC-KR";
    case 866: return u"IBM866";
    case 20866: return u"KOI8-R";
    case 21866: return u"KOI8-U";
    case 874: return u"windows-874";
    default: break;
    }
    if (codePage >= 1250 && codePage <= 1258) return u"windows-" + u16FromAscii(std::to_string(codePage));
    if (codePage >= 28591 && codePage <= 28605) {
        const CatalogueCharset* charset =
            findCatalogueCharset(u"ISO-8859-" + u16FromAscii(std::to_string(codePage - 28590)));
        if (charset != nullptr) return std::u16string(charset->name);
    }
    return {};
}

std::vector<CharsetGuess> rankCharsets(std::string_view rawSample, int legacyCodePage, std::size_t limit) {
    const std::string_view sample = wholeLines(rawSample.substr(0, kGuessSampleBytes), rawSample.size() >= kGuessSampleBytes);
    std::vector<Candidate> candidates;
    const std::string byUchardet = uchardetName(sample);
    const std::u16string first = catalogueName(byUchardet, sample);
    if (!first.empty()) {
        Candidate& candidate = candidateNamed(candidates, first);
        candidate.votes += kUchardetVote;
        candidate.fromDetector = true;
        if (const auto* family = familyOf(first)) {
            for (const std::u16string& relative : *family) candidateNamed(candidates, relative);
        }
    }
    for (const IcuMatch& match : icuMatches(sample)) {
        const std::u16string name = catalogueName(match.name, sample);
        if (name.empty() || name == u"UTF-16LE" || name == u"UTF-16BE") continue;
        // A charset ICU names twice (ISO-8859-8 and ISO-8859-8-I) counts once.
        Candidate& candidate = candidateNamed(candidates, name);
        candidate.icuConfidence = std::max(candidate.icuConfidence, match.confidence);
        candidate.fromDetector = true;
    }
    if (looksLikeUtf8(sample)) candidateNamed(candidates, u"UTF-8");
    const std::u16string legacy = legacyCharsetName(legacyCodePage);
    if (!legacy.empty()) candidateNamed(candidates, legacy).votes += kLegacyPrior;

    // The candidates read the start of the sample: enough to show the
    // bytes a charset leaves undecoded, at a quarter of the cost.
    const std::string_view measured = wholeLines(sample.substr(0, kMeasureBytes), sample.size() > kMeasureBytes);
    const std::size_t evidence = nonAsciiBytes(measured);
    for (Candidate& candidate : candidates) {
        measure(candidate, measured);
        double score = candidate.votes + candidate.icuConfidence * kIcuVoteScale;
        // (7-bit samples, whose escapes are their evidence, aside.)
        if (candidate.name == legacy && candidate.decoded && candidate.rawBytes == 0 && candidate.odd == 0 &&
            evidence > 0 && evidence < kFullEvidenceBytes) {
            score += kThinEvidencePrior * static_cast<double>(kFullEvidenceBytes - evidence) /
                     static_cast<double>(kFullEvidenceBytes);
        }
        if (!candidate.decoded) {
            score = -1000;
        } else if (candidate.rawBytes > 0) {
            // Each byte left undecoded is a sign against the charset; a few in
            // a long text (a damaged line) weigh less than many in a short one.
            const double share = static_cast<double>(candidate.rawBytes) / static_cast<double>(std::max<std::size_t>(evidence, 1));
            score -= 20 + 400 * share;
        }
        // Mostly characters no text holds: last, whatever else is said.
        if (candidate.decoded && candidate.nonAscii > 0 && candidate.odd * 2 > candidate.nonAscii) score -= 500;
        else if (candidate.nonAscii > 0)
            score -= 100 * static_cast<double>(candidate.odd) / static_cast<double>(candidate.nonAscii);
        candidate.score = score;
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    // Of the best one's family, the charset that reads the bytes with the
    // fewest flaws takes its place (the best one keeps it on a tie).
    if (!candidates.empty() && candidates.front().decoded) {
        if (const auto* family = familyOf(candidates.front().name)) {
            // They differ in a few bytes: the whole sample is weighed.
            const bool more = measured.size() < sample.size();
            std::size_t best = 0;
            for (Candidate& candidate : candidates) {
                if (more && candidate.decoded && std::find(family->begin(), family->end(), candidate.name) != family->end()) {
                    Candidate again{candidate.name};
                    measure(again, sample);
                    candidate.rawBytes = again.rawBytes;
                    candidate.odd = again.odd;
                    candidate.glued = again.glued;
                }
            }
            for (std::size_t i = 1; i < candidates.size(); ++i) {
                const Candidate& other = candidates[i];
                if (other.decoded && std::find(family->begin(), family->end(), other.name) != family->end() &&
                    flaws(other) < flaws(candidates[best]))
                    best = i;
            }
            // Bytes that do not tell the two apart are read by the Windows
            // page that extends an ISO page: what the rest of the file holds
            // in the extension's bytes then still reads.
            if (best == 0) {
                const std::u16string wider = widerRelative(candidates.front().name);
                for (std::size_t i = 1; i < candidates.size() && !wider.empty(); ++i) {
                    if (candidates[i].name == wider && candidates[i].decoded && flaws(candidates[i]) == flaws(candidates[0]))
                        best = i;
                }
            }
            if (best != 0) {
                candidates[best].score = candidates.front().score;
                std::rotate(candidates.begin(), candidates.begin() + static_cast<std::ptrdiff_t>(best),
                            candidates.begin() + static_cast<std::ptrdiff_t>(best) + 1);
            }
        }
    }
    std::vector<CharsetGuess> guesses;
    for (const Candidate& candidate : candidates) {
        if (guesses.size() >= limit) break;
        if (!candidate.decoded) continue;
        const int confidence = confidenceOf(candidate, evidence);
        // After the best one, only candidates with something for them.
        if (!guesses.empty() && confidence < kListedFrom) break;
        guesses.push_back({candidate.name, confidence});
    }
    return guesses;
}

bool isConfidentGuess(const CharsetGuess& guess) {
    return guess.confidence >= kConfidentFrom;
}

CharsetGuess guessBytesCharset(std::string_view sample, bool wholeFile, int legacyCodePage) {
    sample = sample.substr(0, kGuessSampleBytes);
    const DetectedEncoding byMark = detectEncodingByMark(sample.substr(0, 3));
    if (byMark.bomLength > 0) {
        const std::u16string name = byMark.name == u"UTF-16" ? u"UTF-16LE" : byMark.name;
        return {name, 100};
    }
    if (!byMark.name.empty()) {
        // Zero bytes without a mark: UTF-16 as loading reads it, as sure as
        // its characters are ones a text holds.
        const bool bigEndian = byMark.name == u"UTF-16BE";
        std::size_t units = 0;
        std::size_t odd = 0;
        for (std::size_t i = 0; i + 1 < sample.size(); i += 2) {
            const auto lo = static_cast<unsigned char>(sample[i + (bigEndian ? 1 : 0)]);
            const auto hi = static_cast<unsigned char>(sample[i + (bigEndian ? 0 : 1)]);
            const char16_t unit = static_cast<char16_t>(lo | (hi << 8));
            ++units;
            if ((unit < 0x20 && unit != '\t' && unit != '\n' && unit != '\r') || isSurrogate(unit) ||
                isOddCharacter(unit))
                ++odd;
        }
        const int confidence = units == 0 ? 50 : static_cast<int>(99 * (units - odd) / units);
        return {bigEndian ? u"UTF-16BE" : u"UTF-16LE", confidence};
    }
    // Valid UTF-8 (a sequence cut by the end of a partial sample aside),
    // ASCII included unless it holds the escapes of a 7-bit charset.
    std::string_view checked = sample;
    if (!wholeFile) {
        std::size_t cut = checked.size();
        for (std::size_t k = 0; k < 4 && cut > 0; ++k) {
            const auto byte = static_cast<unsigned char>(checked[cut - 1]);
            if ((byte & 0xC0) == 0x80) {
                --cut;
                continue;
            }
            if (byte >= 0xC0) --cut;
            break;
        }
        checked = checked.substr(0, cut);
    }
    const bool sevenBitEscapes = checked.find('\x1B') != std::string_view::npos || checked.find("~{") != std::string_view::npos;
    if (isValidUtf8(checked) && !(isAscii(checked) && sevenBitEscapes)) return {u"UTF-8", 100};
    std::vector<CharsetGuess> ranked = rankCharsets(sample, legacyCodePage, 1);
    if (ranked.empty()) return {u"UTF-8", isAscii(checked) ? 100 : 0};
    return ranked.front();
}

bool guessFileCharset(const std::string& path, int legacyCodePage, CharsetGuess& out, std::string& error) {
    FileReader file;
    FileReadError failure;
    failure.failure = file.open(path, failure.error);
    std::string sample(kGuessSampleBytes, '\0');
    std::size_t got = 0;
    if (failure.failure == ReadFailure::None) {
        // Reads until the sample is full or the file ends.
        while (got < sample.size()) {
            std::size_t piece = 0;
            failure.failure = file.read(got, sample.data() + got, sample.size() - got, piece, failure.error);
            if (failure.failure != ReadFailure::None || piece == 0) break;
            got += piece;
        }
    }
    if (failure.failure != ReadFailure::None) {
        error = utf8FromUtf16(fileReadErrorText(failure));
        return false;
    }
    sample.resize(got);
    out = guessBytesCharset(sample, got < kGuessSampleBytes, legacyCodePage);
    return true;
}

}  // namespace yunjian
