// Writes the stub of self-running packages: a minimal DOS program that only says where the
// package opens. On this system a self-running package is opened by the player; the stub is
// there because readers recognise the file by its first bytes "MZ" and skip it.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

void Put16(std::vector<uint8_t>& out, size_t at, unsigned value) {
    out[at] = static_cast<uint8_t>(value & 0xFF);
    out[at + 1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

std::vector<uint8_t> MakeStub() {
    constexpr size_t kHeader = 32;  // two paragraphs
    const std::string message = "Open this package with zorbelplay.\r\n$";
    // push cs / pop ds / mov dx, message / mov ah, 9 / int 21h / mov ax, 4C01h / int 21h
    const std::vector<uint8_t> code = {0x0E, 0x1F, 0xBA, 0x0E, 0x00, 0xB4, 0x09, 0xCD, 0x21, 0xB8, 0x01, 0x4C, 0xCD, 0x21};
    std::vector<uint8_t> out(kHeader, 0);
    out.insert(out.end(), code.begin(), code.end());
    out.insert(out.end(), message.begin(), message.end());
    const size_t size = out.size();
    out[0] = 'M';
    out[1] = 'Z';
    Put16(out, 2, static_cast<unsigned>(size % 512));  // bytes in the last page
    Put16(out, 4, static_cast<unsigned>((size + 511) / 512));  // pages
    Put16(out, 6, 0);                                   // relocations
    Put16(out, 8, kHeader / 16);                        // header paragraphs
    Put16(out, 10, 0x10);                               // extra paragraphs needed (stack)
    Put16(out, 12, 0xFFFF);                             // extra paragraphs wanted
    Put16(out, 14, 0);                                  // SS
    Put16(out, 16, static_cast<unsigned>(size - kHeader + 0x100));  // SP
    Put16(out, 20, 0);                                  // IP
    Put16(out, 22, 0);                                  // CS
    Put16(out, 24, 0x1C);                               // relocation table offset
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zmakestub <output>\n");
        return 2;
    }
    const std::vector<uint8_t> stub = MakeStub();
    std::FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::perror(argv[1]);
        return 1;
    }
    const bool written = std::fwrite(stub.data(), 1, stub.size(), file) == stub.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
