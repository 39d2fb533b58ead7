/*
 * Looks up the Media Foundation functions in their DLLs at run time, starts the platform and puts
 * its error codes into words. StartedMedia runs Load at its first call and hands out the kept
 * outcome from then on. Load gives up at the first thing it lacks, and uses MediaReason itself
 * when the platform refuses to start.
 */
#include "play/mediafoundation/SystemMedia.h"

#include "support/windows/SystemText.h"

#include <mfapi.h>
#include <mferror.h>

#include <cstdio>
#include <mutex>

namespace qelt::play::mediafoundation {

namespace {

constexpr const char* NoMediaText =
    "this Windows has no Media Foundation, which Qelt plays videos with: install the Media Feature Pack "
    "(Settings > Apps > Optional features > Add a feature); an animated GIF, or PBM frames piped into "
    "qelt play -, play without it";

// From the system folder only: a DLL of that name beside the video must not be the one loaded.
HMODULE SystemLibrary(const wchar_t* name) { return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32); }

// Nothing checks the type of `function` against the export, so the pointer passed in must be
// declared with exactly the signature of the function named.
template <typename Function>
bool Find(HMODULE library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)));
    return function != nullptr;
}

// Error is filled only where Ready stays false.
struct Loaded {
    SystemMedia Media;
    bool Ready = false;
    std::string Error;
};

Loaded Load() {
    Loaded loaded;
    HMODULE platform = SystemLibrary(L"mfplat.dll");
    HMODULE readers = SystemLibrary(L"mfreadwrite.dll");
    HRESULT(WINAPI * startup)(ULONG, DWORD) = nullptr;
    SystemMedia& media = loaded.Media;
    // The order matters: both handles are tested before Find uses them. The libraries are not
    // freed after success, since the pointers in `media` lead into them.
    if (platform == nullptr || readers == nullptr || !Find(platform, "MFStartup", startup) ||
        !Find(platform, "MFCreateAttributes", media.CreateAttributes) ||
        !Find(platform, "MFCreateMediaType", media.CreateMediaType) ||
        !Find(platform, "MFGetStrideForBitmapInfoHeader", media.GetStrideForBitmapInfoHeader) ||
        !Find(readers, "MFCreateSourceReaderFromURL", media.CreateSourceReaderFromURL)) {
        loaded.Error = NoMediaText;
        return loaded;
    }
    if (const HRESULT started = startup(MF_VERSION, MFSTARTUP_LITE); FAILED(started)) {
        loaded.Error = "Media Foundation does not start (" + MediaReason(started) + "); " + NoMediaText;
        return loaded;
    }
    loaded.Ready = true;
    return loaded;
}

}  // namespace

const SystemMedia* StartedMedia(std::string& error) {
    // Initialised once even if several threads come here first. A failure is kept as well, so
    // later calls give the same error without trying again.
    static const Loaded Started = Load();
    if (!Started.Ready) {
        error = Started.Error;
        return nullptr;
    }
    return &Started.Media;
}

std::string MediaReason(HRESULT result) {
    switch (result) {
        case MF_E_UNSUPPORTED_BYTESTREAM_TYPE:
        case MF_E_INVALIDMEDIATYPE:
            return "no media source of this system reads its format";
        case MF_E_TOPO_CODEC_NOT_FOUND:
            return "no decoder of this system reads its video";
        case MF_E_UNSUPPORTED_SCHEME:
            return "its name is no file Media Foundation opens";
        case HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND):
        case HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND):
            return "there is no such file";
        case E_OUTOFMEMORY:
            return "Media Foundation ran out of memory";
        default:
            break;
    }
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
    // Media Foundation keeps its texts in mferror.dll, the system the others.
    std::string text;
    // Loaded as data only, for its message table; none of its code runs.
    if (HMODULE texts =
            LoadLibraryExW(L"mferror.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        char* found = nullptr;
        // FormatMessageA allocates the text itself, hence LocalFree below. On failure the length
        // is 0 and `text` stays empty, which leads to the system's own text.
        const DWORD length =
            FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS,
                           texts, static_cast<DWORD>(result), 0, reinterpret_cast<char*>(&found), 0, nullptr);
        if (length > 0) text.assign(found, length);
        LocalFree(found);
        FreeLibrary(texts);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    }
    if (text.empty()) text = support::windows::SystemText(static_cast<unsigned long>(result));
    // Searching back from position 0 tests the prefix only. A text that starts with "error " is
    // replaced by the hexadecimal code; others get the code appended.
    return text.rfind("error ", 0) == 0 ? std::string("Media Foundation error ") + code : text + " (" + code + ")";
}

}  // namespace qelt::play::mediafoundation
