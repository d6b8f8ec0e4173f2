// The drop-address decoding: any address either names an absolute path without NUL bytes, which encodes
// back to an address of the same path, or is refused; any path encoded in any of the accepted forms
// decodes to its exact bytes, and the same address with a query, a fragment or another host is refused.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "components/DropAddresses.h"

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

bool StartsWithFileScheme(std::string_view address) {
    if (address.size() < 5)
        return false;
    for (int i = 0; i < 4; ++i)
        if ((address[i] | 0x20) != "file"[i])
            return false;
    return address[4] == ':';
}

std::string Escape(unsigned char byte, bool lowerCase) {
    const char* digits = lowerCase ? "0123456789abcdef" : "0123456789ABCDEF";
    return {'%', digits[byte >> 4], digits[byte & 15]};
}

// Every byte escaped except letters, digits and "/".
std::string Encode(std::string_view path) {
    std::string encoded = "/";  // an escaped first "/" begins no absolute path
    for (const char c : std::string_view(path).substr(1)) {
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/';
        encoded += plain ? std::string(1, c) : Escape(static_cast<unsigned char>(c), false);
    }
    return encoded;
}

void AnyAddress(const std::string& address) {
    const std::optional<std::string> path = tabulix::DroppedFilePath(address);
    if (!path)
        return;
    Check(StartsWithFileScheme(address));
    Check(address.find_first_of("?#") == std::string::npos);
    Check(!path->empty() && (*path)[0] == '/');
    Check(path->find('\0') == std::string::npos);
    Check(path->size() <= address.size());
    Check(tabulix::DroppedFilePath("file://" + Encode(*path)) == path);
}

void EncodedPath(FuzzedDataProvider& input) {
    const std::string path = "/" + input.ConsumeRandomLengthString(200);
    std::string encoded = "/";  // an escaped first "/" begins no absolute path
    for (const char c : std::string_view(path).substr(1)) {
        // The delimiters must be escaped; any other byte may stand as it is.
        const bool mustEscape = c == '%' || c == '?' || c == '#';
        if (mustEscape || input.ConsumeBool())
            encoded += Escape(static_cast<unsigned char>(c), input.ConsumeBool());
        else
            encoded += c;
    }
    constexpr std::string_view prefixes[] = {"file://", "file://localhost", "FILE://LocalHost", "file:"};
    const std::string_view prefix = input.PickValueInArray(prefixes);
    if (prefix == "file:" && encoded.starts_with("//"))
        return;  // that would be an authority
    const std::string address = std::string(prefix) + encoded;
    const std::optional<std::string> expected =
        path.find('\0') == std::string::npos ? std::optional(path) : std::nullopt;
    Check(tabulix::DroppedFilePath(address) == expected);

    // A query or fragment, wherever it begins, or a host other than this one, names no dropped file.
    std::string cut = address;
    cut.insert(input.ConsumeIntegralInRange<std::size_t>(5, cut.size()), 1, input.ConsumeBool() ? '?' : '#');
    Check(!tabulix::DroppedFilePath(cut));
    std::string host = input.ConsumeRandomLengthString(20);
    host = host.substr(0, host.find('/'));
    std::string lowerHost = host;
    for (char& c : lowerHost)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (!host.empty() && lowerHost != "localhost")
        Check(!tabulix::DroppedFilePath("file://" + host + encoded));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool())
        AnyAddress(input.ConsumeRemainingBytesAsString());
    else
        EncodedPath(input);
    return 0;
}
