// envexec: runs a Windows program with some environment variables set or
// removed, for the tests that drive vornminer.exe under Wine. Wine fills
// APPDATA and COMPUTERNAME from its prefix (the user profile, the host name)
// whatever the environment it was started with, so a test that needs its own
// values hands them to this program, which changes its own environment and
// starts the miner with it.
//
//   envexec [NAME=VALUE | -u NAME]... -- PROGRAM [ARG]...
//
// The program inherits the three standard handles; the exit status is the
// program's, or 125 when it could not be started. The program runs in a job
// that ends with this process, so a test that kills the launcher kills the
// miner too.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Appends one argument quoted so that the C runtime's command-line parser
// gives back exactly that text: backslashes are literal except before a
// double quote, where they are doubled.
void append_quoted(std::wstring& line, const wchar_t* arg) {
    std::wstring a(arg);
    if (!a.empty() && a.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += a;
        return;
    }
    line += L'"';
    for (size_t i = 0;; ++i) {
        size_t backslashes = 0;
        while (i < a.size() && a[i] == L'\\') {
            ++i;
            ++backslashes;
        }
        if (i == a.size()) {
            line.append(backslashes * 2, L'\\');
            break;
        }
        if (a[i] == L'"') {
            line.append(backslashes * 2 + 1, L'\\');
        } else {
            line.append(backslashes, L'\\');
        }
        line += a[i];
    }
    line += L'"';
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int i = 1;
    for (; i < argc && std::wstring(argv[i]) != L"--"; ++i) {
        std::wstring arg(argv[i]);
        if (arg == L"-u" && i + 1 < argc) {
            SetEnvironmentVariableW(argv[++i], nullptr);
            continue;
        }
        size_t eq = arg.find(L'=');
        if (eq == std::wstring::npos || eq == 0) return 125;
        SetEnvironmentVariableW(arg.substr(0, eq).c_str(), arg.c_str() + eq + 1);
    }
    if (i + 1 >= argc) return 125;

    std::wstring line;
    for (int j = i + 1; j < argc; ++j) {
        if (j > i + 1) line += L' ';
        append_quoted(line, argv[j]);
    }

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    for (HANDLE h : {si.hStdInput, si.hStdOutput, si.hStdError}) {
        SetHandleInformation(h, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job) SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);

    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr, &si,
                        &pi)) {
        std::fprintf(stderr, "envexec: CreateProcess failed (error %lu)\n", GetLastError());
        return 125;
    }
    if (job && !AssignProcessToJobObject(job, pi.hProcess))
        std::fprintf(stderr, "envexec: AssignProcessToJobObject failed (error %lu)\n", GetLastError());
    if (ResumeThread(pi.hThread) == static_cast<DWORD>(-1))
        std::fprintf(stderr, "envexec: ResumeThread failed (error %lu)\n", GetLastError());
    CloseHandle(pi.hThread);
    if (WaitForSingleObject(pi.hProcess, INFINITE) != WAIT_OBJECT_0)
        std::fprintf(stderr, "envexec: WaitForSingleObject failed (error %lu)\n", GetLastError());
    DWORD status = 125;
    if (!GetExitCodeProcess(pi.hProcess, &status))
        std::fprintf(stderr, "envexec: GetExitCodeProcess failed (error %lu)\n", GetLastError());
    CloseHandle(pi.hProcess);
    return static_cast<int>(status);
}
