#!/usr/bin/env python3
"""Builds the corpus of the charset-guess accuracy benchmark (guess_bench).

Real text comes from the translations installed Debian packages ship
(/usr/share/locale/<lang>/LC_MESSAGES/*.mo): the translated strings of
each language, joined line by line into files of 200 bytes to 1 MB and
encoded in every charset of the editor's catalogue that holds the
language. Strings a charset cannot hold are left out of its files.

Layout: <out>/<charset>/<size>-<n>.txt, and <out>/stamp once complete.
The files are made afresh only when the stamp is missing or older than
this script. Usage: guess_corpus.py OUTDIR [SEED]
(another seed gives other files of the same kinds, to check a change on
files it was not tuned on).
"""
import codecs
import glob
import os
import random
import struct
import sys
import unicodedata

# charset (as the catalogue names it) -> (Python codec, languages)
CHARSETS = {
    "GBK": ("gbk", ["zh_CN"]),
    "GB18030": ("gb18030", ["zh_CN"]),
    "HZ-GB-2312": ("hz", ["zh_CN"]),
    "Big5": ("cp950", ["zh_TW"]),
    "Big5-HKSCS": ("big5hkscs", ["zh_TW", "zh_HK"]),
    "Shift_JIS": ("cp932", ["ja"]),
    "EUC-JP": ("euc_jp", ["ja"]),
    "ISO-2022-JP": ("iso2022_jp", ["ja"]),
    "EUC-KR": ("cp949", ["ko"]),
    "windows-1251": ("cp1251", ["ru", "uk", "bg", "sr"]),
    "KOI8-R": ("koi8_r", ["ru"]),
    "KOI8-U": ("koi8_u", ["uk"]),
    "ISO-8859-5": ("iso8859_5", ["ru", "bg"]),
    "IBM866": ("cp866", ["ru"]),
    "windows-1252": ("cp1252", ["de", "fr", "es", "pt", "it", "sv"]),
    "ISO-8859-1": ("latin_1", ["de", "fr", "es", "pt"]),
    "ISO-8859-15": ("iso8859_15", ["fr", "fi", "et"]),
    "windows-1250": ("cp1250", ["pl", "cs", "hu", "sk", "sl", "hr"]),
    "ISO-8859-2": ("iso8859_2", ["pl", "cs", "hu", "ro"]),
    "windows-1253": ("cp1253", ["el"]),
    "ISO-8859-7": ("iso8859_7", ["el"]),
    "windows-1254": ("cp1254", ["tr"]),
    "ISO-8859-9": ("iso8859_9", ["tr"]),
    "windows-1255": ("cp1255", ["he"]),
    "ISO-8859-8": ("iso8859_8", ["he"]),
    "windows-1256": ("cp1256", ["ar", "fa"]),
    "ISO-8859-6": ("iso8859_6", ["ar"]),
    "windows-1257": ("cp1257", ["lt", "lv", "et"]),
    "ISO-8859-13": ("iso8859_13", ["lt", "lv"]),
    "ISO-8859-4": ("iso8859_4", ["lv", "lt"]),
    "windows-1258": ("cp1258", ["vi"]),
    "windows-874": ("cp874", ["th"]),
    "ISO-8859-11": ("iso8859_11", ["th"]),
}

# size -> files of that size per charset
SIZES = [(200, 12), (500, 12), (1024, 12), (2048, 10), (4096, 10), (16384, 4), (65536, 3), (262144, 2),
         (1048576, 1)]


def mo_strings(path):
    """The translated strings of a .mo file (plural forms one by one)."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 28:
        return []
    magic = struct.unpack("<I", data[:4])[0]
    order = "<" if magic == 0x950412DE else ">" if magic == 0xDE120495 else None
    if order is None:
        return []
    count, _, table = struct.unpack(order + "3I", data[8:20])
    strings = []
    for i in range(count):
        length, offset = struct.unpack(order + "2I", data[table + 8 * i: table + 8 * i + 8])
        raw = data[offset: offset + length]
        if not raw:
            continue  # the header
        try:
            text = raw.decode("utf-8")
        except UnicodeDecodeError:
            continue
        for piece in text.split("\0"):
            piece = piece.replace("\r", "").strip()
            if piece:
                strings.append(piece)
    return strings


def language_strings(lang):
    out = []
    for path in sorted(glob.glob(f"/usr/share/locale/{lang}/LC_MESSAGES/*.mo")):
        strings = mo_strings(path)
        # Strings with letters of the language: a catalogue's untranslated
        # or ASCII-only entries say nothing about its charset.
        strings = [s for s in strings if any(ord(c) > 0x7F for c in s)]
        if strings:
            out.append(strings)
    return out


def encode_vietnamese(text, codec):
    # windows-1258 holds the vowels with circumflex, breve and horn whole and
    # the tone marks as combining characters.
    out = []
    for ch in unicodedata.normalize("NFC", text):
        try:
            out.append(ch.encode(codec))
            continue
        except UnicodeEncodeError:
            pass
        parts = unicodedata.normalize("NFD", ch)
        base = unicodedata.normalize("NFC", parts[:2]) if len(parts) > 2 else parts[0]
        rest = parts[2:] if len(parts) > 2 else parts[1:]
        out.append((base + rest).encode(codec))
    return b"".join(out)


def encode(text, charset, codec):
    if charset == "windows-1258":
        return encode_vietnamese(text, codec)
    return text.encode(codec)


def main():
    out_dir = sys.argv[1]
    stamp = os.path.join(out_dir, "stamp")
    if os.path.exists(stamp) and os.path.getmtime(stamp) >= os.path.getmtime(__file__):
        return
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 19)
    cache = {}
    total = 0
    for charset, (codec, langs) in CHARSETS.items():
        catalogues = []
        for lang in langs:
            if lang not in cache:
                cache[lang] = language_strings(lang)
            catalogues += cache[lang]
        if not catalogues:
            print(f"no translations for {charset} ({', '.join(langs)})", file=sys.stderr)
            continue
        folder = os.path.join(out_dir, charset)
        os.makedirs(folder, exist_ok=True)
        for old in glob.glob(os.path.join(folder, "*.txt")):
            os.remove(old)
        for size, count in SIZES:
            for n in range(count):
                # Consecutive strings of one catalogue, then the next one's.
                catalogue = rng.randrange(len(catalogues))
                index = rng.randrange(len(catalogues[catalogue]))
                pieces = []
                length = 0
                tried = 0
                while length < size and tried < 200000:
                    tried += 1
                    strings = catalogues[catalogue]
                    if index >= len(strings):
                        catalogue = (catalogue + 1) % len(catalogues)
                        index = 0
                        continue
                    text = strings[index]
                    index += 1
                    try:
                        encoded = encode(text, charset, codec) + b"\n"
                    except UnicodeEncodeError:
                        continue
                    if length + len(encoded) > size:
                        if pieces:
                            break
                        encoded = encoded[: size]
                        # Cut at a line of whole characters: from the text.
                        cut = text
                        while cut and len(encode(cut, charset, codec)) + 1 > size:
                            cut = cut[: len(cut) * 3 // 4]
                        encoded = encode(cut, charset, codec) + b"\n"
                    pieces.append(encoded)
                    length += len(encoded)
                data = b"".join(pieces)
                if not data:
                    continue
                with open(os.path.join(folder, f"{size:07d}-{n:02d}.txt"), "wb") as f:
                    f.write(data)
                total += 1
    with open(stamp, "w") as f:
        f.write(f"{total}\n")
    print(f"guess corpus: {total} files in {out_dir}")


if __name__ == "__main__":
    main()
