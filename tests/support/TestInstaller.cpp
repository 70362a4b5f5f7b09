// A stand-in for a Windows setup program, for the update tests: it writes "started", its own
// path and then each argument, one a line, to the file that QM_TEST_INSTALLER_MARKER names, and
// exits with the code its first argument gives (0 without one).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{

std::string utf8(const wchar_t* text)
{
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string out(static_cast<size_t>(size - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    wchar_t marker[32768];
    if (::GetEnvironmentVariableW(L"QM_TEST_INSTALLER_MARKER", marker, 32768) == 0)
        return 90;
    wchar_t self[32768];
    if (::GetModuleFileNameW(nullptr, self, 32768) == 0)
        return 91;

    std::string record = "started " + utf8(self) + "\n";
    for (int i = 1; i < argc; ++i)
        record += utf8(argv[i]) + "\n";

    FILE* out = ::_wfopen(marker, L"wb");
    if (out == nullptr)
        return 92;
    std::fwrite(record.data(), 1, record.size(), out);
    std::fclose(out);
    return argc > 1 ? std::atoi(utf8(argv[1]).c_str()) : 0;
}
