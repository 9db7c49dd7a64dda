#!/usr/bin/env bash
# Writes the seed corpus of every fuzz target into fuzz/corpus/<target>/.
# Each seed is the target's option bytes followed by its payload (see the
# comment at the top of each fuzz/<target>_fuzzer.cpp for the layout).
# The corpus is checked in; run this again after changing a seed here.
set -euo pipefail
cd "$(dirname "$0")"
rm -rf corpus
mkdir -p corpus

# seed TARGET NAME PRINTF-FORMAT
seed() {
    mkdir -p "corpus/$1"
    printf "$3" > "corpus/$1/$2"
}

# load_save: byte 0 the requested encoding (0 detects, 1 ANSI, 6 UTF-16BE,
# 10 shift_jis, 13 hz-gb-2312, 18 UTF8), byte 1 the active code page (0 is
# 936, 1 is 1252, 2 is 932, 14 is 65001).
seed load_save utf8-surrogate-hang '\x00\x00\xed\xa0\x80A'
seed load_save utf8-overlong '\x00\x00abc \xe0\x80\xaf def'
seed load_save cesu8 '\x00\x00\xed\xa0\xbd\xed\xb8\x80 ok'
seed load_save utf8-bom-crlf '\x00\x00\xef\xbb\xbf\xe4\xb8\xad\xe6\x96\x87\r\nline\r\n'
seed load_save utf16le-bom '\x00\x00\xff\xfea\x00b\x00\r\x00\n\x00'
seed load_save utf16be-no-bom '\x06\x00\x00a\x00b\x00\n'
seed load_save gbk-lf '\x00\x00\xd6\xd0\xce\xc4\n\xd6\xd0'
seed load_save ansi-1252-cr '\x01\x01caf\xe9\rna\xefve\r'
seed load_save shift-jis '\x0a\x02\x82\xa0\x82\xa2\x83J'
seed load_save hz '\x0d\x00~{<:Ky2;S{~}~~ ok'
seed load_save empty '\x00\x00'
seed load_save ansi-65001-marked-invalid '\x01\x0e\xef\xbb\xbf\xe0\xb8*'
seed load_save utf8-alias-marked '\x12\x00\xef\xbb\xbf\xff'
seed load_save ansi-932-controls '\x01\x02a\x1a\x7f\x1cb\x80'

# encode_decode: byte 0 the encoding (0/1 ANSI, 2/3 UTF-8, 4/5 UTF-16,
# 6/7 UTF-16LE, 8/9 UTF-16BE; odd with a mark), byte 1 the active code page
# (0 is 936, 1 is 1252, 2 is 932, 3 is 949, 14 is 65001), byte 2 bit 0 takes
# the text as UTF-16LE units.
seed encode_decode utf8 '\x02\x00\x00hello \xe4\xb8\xad\xe6\x96\x87\r\n'
seed encode_decode utf8-bom-leading-feff '\x03\x00\x00\xef\xbb\xbfmarked'
seed encode_decode utf16be-astral '\x08\x00\x00\xf0\x9f\x98\x80 x'
seed encode_decode utf16le-bom-lone-surrogate '\x07\x00\x01a\x00\x00\xd8b\x00'
seed encode_decode ansi-936 '\x00\x00\x00\xe4\xb8\xad\xe6\x96\x87 \xe2\x82\xac'
seed encode_decode ansi-932 '\x00\x02\x00\xe6\x97\xa5\xe6\x9c\xac \xef\xbd\xb1'
seed encode_decode ansi-949 '\x00\x03\x00\xed\x95\x9c\xea\xb5\xad'
seed encode_decode ansi-1252 '\x01\x01\x00caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x8b'
seed encode_decode ansi-65001-bom '\x01\x0e\x00\xc3\xbc'

# settings_reader: byte 0 bit 0 takes the file as it is; otherwise the text
# is written as UTF-16LE, with the mark unless bit 1 is set.
seed settings_reader window-and-font '\x00[主窗口]\r\n窗口位置<DPI1.25>主窗口=10,20,800,600,3\r\n字体=微软雅黑, 11, 0, 0, 0, 0, 0\r\n'
seed settings_reader mixed-breaks '\x00[a]\nk=v\n[b]\rx=1\r\n=empty key\n'
seed settings_reader no-mark '\x02[设置]\r\n等号运算=真\r\n多行=a\x1eb\r\n'
seed settings_reader raw-utf16le '\x01\xff\xfe[\x00a\x00]\x00\r\x00\n\x00k\x00=\x00v\x00\r\x00\n\x00'
seed settings_reader raw-utf8-bom '\x01\xef\xbb\xbf[a]\r\nk=v\r\n'
seed settings_reader raw-half-mark '\x01\xff'

# menu_reader: byte 0 bit 0 takes the text as UTF-16LE units.
seed menu_reader version2 '\x002\n0\n&File\nfile\n100\n\n\n0\n0\n0\n0\n0\n-1\n1\n&Open\nopen\n101\ntip\nO\n1\n0\n0\n1\n0\n3\n1\n\nsep\n0\n\n\n0\n0\n1\n0\n0\n-1'
seed menu_reader version1-nested '\x001\n0\nA\na\n1\n\n\n0\n0\n0\n0\n0\n1\nB\nb\n2\n\nF5\n0\n1\n0\n0\n1\n2\nC\nc\n3\n\n\n0\n0\n0\n1\n0\n1\nD\nd\n4\n\n\n0\n0\n0\n0\n0'
seed menu_reader bad-level '\x002\n-1\nA\na\n1\n\n\n0\n0\n0\n0\n0\n-1'
seed menu_reader utf16-units '\x011\x00\n\x000\x00\n\x00X\x00\n\x00\n\x007\x00\n\x00\n\x00\n\x000\x00\n\x000\x00\n\x000\x00\n\x000\x00\n\x000\x00'

# calculator: byte 0 bit 0 takes the text as UTF-16LE units, bits 1-2 pick
# the line break (0 CR LF, 1 LF, 2 CR), bit 3 keeps Enter at a line's end
# from breaking the line; byte 1 is where Enter splits the line.
seed calculator parentheses '\x00\x00(1+2)*3='
seed calculator two-lines-lf '\x02\x05 1 + 2 \n3*4='
seed calculator full-width '\x00\x00\xef\xbc\x92\xc3\x97\xef\xbc\x93\xc3\xb7\xef\xbc\x94\xef\xbc\x9d'
seed calculator every-operator '\x00\x0a2^10&3%%4\\5-6/7='
seed calculator huge '\x00\x0099999999999999999999*99999999999999999999^99='
seed calculator unbalanced '\x00\x00((1)+2'
seed calculator double-minus '\x08\x0312-3--4'
seed calculator long-sum "\x00\x00$(for i in $(seq 1 150); do printf '1+'; done)1="

# hand_off: byte 0 bit 0 takes the text as UTF-16LE units.
seed hand_off handle '\x00  +12345x'
seed hand_off handle-too-large '\x00-2147483649'
seed hand_off plain-paths '\x00/home/a.txt\r\n  /home/b c.txt \r\n\r\n'
seed hand_off tagged-paths '\x00\x00/a\x00 b \x00\x00'
seed hand_off path-list '\x00 lead.txt\x1f/x\ny\x1f\x1f\xe3\x80\x80'
seed hand_off utf16-units '\x011\x002\x00\x00\xd8'
seed hand_off message '\x00\x1b\x00\x00\x00YJHO\x01\x04\x00\x00\x00id_T\x00\x00\x00\x00\x03\x00\x00\x00/\x00a\x00\n\x00'

# regex: byte 0 the options (bit 0 UTF-16LE units, bit 1 multi-line, bit 2
# ignore case, bit 3 match case in replace-all, bits 4-5 the line-break
# mode), byte 1 the pattern's and byte 2 the replacement's length in code
# units, byte 3 the start and byte 4 the count (255 all) of a replacement;
# then pattern, replacement and subject.
seed regex groups '\x02\x05\x02\x00\xff(a+)b$1aab ab b'
seed regex blank-lines '\x06\x05\x03\x00\xff^\\s*$---x\r\n\r\n y'
seed regex named-group '\x00\x0c\x07\x01\xff(?<y>\\d{4})-${y}/$$2024-01 1999-'
seed regex sharp-s '\x04\x02\x01\x00\x02\xc3\x9f|?SS \xc3\x9f x'
seed regex backtracking '\x00\x06\x00\x00\xff(a*)*baaaaaaaaaaaaaaaaaaaaaaaaac'
seed regex keep-out '\x00\x05\x00\x00\xffa\\Kb|abab'
seed regex lone-surrogate '\x01\x01\x00\x00\x00\xff.\x00\x00\xd8a\x00'

# journal_reader: byte 0 the length of the text edits replay on; then the
# journal (records framed and checked as the writer frames them).
python3 - <<'PY'
import os, struct, zlib
def rec(t, payload):
    body = t.encode() + struct.pack('<I', len(payload)) + payload
    return body + struct.pack('<I', zlib.crc32(body))
def text(b): return struct.pack('<I', len(b)) + b
def header(from_file, path, enc=b'UTF-8', bom=0, style=1):
    ident = bytes([1, 0]) + struct.pack('<QQQqq', 2049, 77, 5, 1700000000, 5)
    return rec('H', bytes([from_file]) + text(path.encode()) + ident + text(enc) + bytes([bom, style]))
magic = b'YJJOURN1'
os.makedirs('corpus/journal_reader', exist_ok=True)
def seed(name, data):
    open('corpus/journal_reader/' + name, 'wb').write(data)
seed('new-page-typing', b'\x00' + magic + header(0, '新页1') + rec('I', struct.pack('<Q', 0) + 'héllo'.encode())
     + rec('D', struct.pack('<QQ', 1, 2)) + rec('C', struct.pack('<Q', 3)))
seed('file-with-base', b'\x00' + magic + header(1, '/tmp/a.txt', b'GB18030', 0, 0) + rec('F', struct.pack('<Q', 5) + bytes(20))
     + rec('B', b'abc\r\n') + rec('I', struct.pack('<Q', 5) + b'x') + rec('E', text(b'UTF-16LE') + b'\x01')
     + rec('L', b'\x02'))
seed('file-edits-only', b'\x10' + magic + header(1, '/tmp/big.log') + rec('D', struct.pack('<QQ', 0, 16))
     + rec('S', b'replaced whole') + rec('I', struct.pack('<Q', 14) + b'!'))
seed('cut-record', b'\x00' + magic + header(0, 'p') + rec('I', struct.pack('<Q', 0) + b'abcdef')[:-3])
PY
