/*
 * Executes the command scripts the plug-in writes, line by line, keeping the working directory,
 * the echo state and the script path as interpreter state across lines. Each line has its leading
 * '@' and percent signs handled, then its command word is split off and it is dispatched to echo,
 * cd or start; any other word yields the Windows "not recognized" message. start turns Windows
 * paths into native ones through the drive map, splits the arguments the way the C runtime does,
 * and hands the result to the injected launcher. launchProgram is the real launcher, a fork and
 * exec that reports a failed exec back through a pipe. ChildProcesses keeps the started process
 * ids so they can be waited for or reaped.
 */
#include "headless/cmd_interpreter.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace headless {

namespace {

// Lowers bytes through unsigned char, because passing a negative char to tolower is undefined.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// Only blanks and tabs count as space here; carriage returns are removed earlier, in run.
std::string trimLeft(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) {
        ++i;
    }
    return s.substr(i);
}

std::string trim(const std::string& s) {
    std::string t = trimLeft(s);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) {
        t.pop_back();
    }
    return t;
}

// The command word and what follows it. Like the Windows interpreter, "echo." and "cd.." end
// the word at the dot.
void splitCommand(const std::string& line, std::string& word, std::string& rest) {
    // The word stops at a blank, a dot, a slash or a quote: "echo.hi" gives the word "echo" and
    // the rest ".hi", and "cd.." gives "cd" and "..".
    std::size_t end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '.' &&
           line[end] != '/' && line[end] != '"') {
        ++end;
    }
    word = lower(line.substr(0, end));
    rest = line.substr(end);
}

bool isWindowsAbsolute(const std::string& s) {
    // Needs a drive letter, a colon and a separator: "C:\x" and "c:/x" match, while "C:x" and "C:"
    // do not.
    return s.size() >= 3 && std::isalpha((unsigned char)s[0]) && s[1] == ':' &&
           (s[2] == '\\' || s[2] == '/');
}

// Removes every double quote wherever it stands, so "a"b"c" becomes abc.
std::string unquote(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c != '"') {
            out += c;
        }
    }
    return out;
}

// The next blank-separated token of `text` from `at`, with its quotes; `at` moves past it.
std::string nextToken(const std::string& text, std::size_t& at) {
    // Quotes toggle grouping and are kept in the token, so for the text "a b" c the first token is
    // "a b" with its quotes and at stops at the blank before c.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    const std::size_t begin = at;
    bool quoted = false;
    while (at < text.size() && (quoted || (text[at] != ' ' && text[at] != '\t'))) {
        if (text[at] == '"') {
            quoted = !quoted;
        }
        ++at;
    }
    return text.substr(begin, at - begin);
}

bool isExecutableFile(const std::string& path) {
    std::error_code ec;
    // Requires a regular file with execute permission; a directory or a non-executable file fails.
    return fs::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::vector<std::string> splitCommandLine(const std::string& text) {
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        // A run of backslashes is counted first. Before a quote, 2n give n backslashes and the
        // quote is left to group, and 2n+1 give n backslashes and a literal quote: three
        // backslashes then a quote give one backslash and a quote. Elsewhere every backslash is
        // kept.
        if (c == '\\') {
            std::size_t n = 0;
            while (i < text.size() && text[i] == '\\') {
                ++n;
                ++i;
            }
            inArgument = true;
            if (i < text.size() && text[i] == '"') {
                current.append(n / 2, '\\');
                if (n % 2 == 1) {
                    current += '"';
                    ++i;
                }
            } else {
                current.append(n, '\\');
            }
            continue;
        }
        if (c == '"') {
            // Setting inArgument here lets an empty quoted pair "" produce an empty argument.
            inArgument = true;
            // Inside quotes, a doubled quote is a literal quote (the runtime's rule since 2008).
            if (quoted && i + 1 < text.size() && text[i + 1] == '"') {
                current += '"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        // Runs of blanks produce only one split, because inArgument is false after the first
        // blank.
        if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) {
                args.push_back(current);
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        current += c;
        inArgument = true;
        ++i;
    }
    if (inArgument) {
        args.push_back(current);
    }
    return args;
}

std::string expandPercents(const std::string& line, const std::string& scriptPath) {
    std::string out;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] != '%') {
            out += line[i];
            continue;
        }
        // A percent sign as the last character is dropped.
        if (i + 1 >= line.size()) {
            break;
        }
        const char next = line[i + 1];
        if (next == '%') {
            out += '%';
            ++i;
        } else if (next == '0') {
            out += scriptPath;
            ++i;
        } else if (std::isdigit((unsigned char)next) || next == '*') {
            // The script gets no arguments of its own.
            ++i;
        } else {
            // Without a closing percent sign only this one is dropped and the text after it stays,
            // so "50% off" becomes "50 off".
            const std::size_t close = line.find('%', i + 1);
            if (close == std::string::npos) {
                // A lone percent sign is dropped.
                continue;
            }
            const std::string name = line.substr(i + 1, close - i - 1);
            // The Linux environment is case-sensitive, so a name not found as written is tried
            // again in capitals, as Windows would find it either way.
            const char* value = std::getenv(name.c_str());
            if (value == nullptr) {
                std::string upper = name;
                std::transform(upper.begin(), upper.end(), upper.begin(),
                               [](unsigned char c) { return std::toupper(c); });
                value = std::getenv(upper.c_str());
            }
            if (value != nullptr) {
                out += value;
            }
            // Resumes after the closing percent sign, so an unset variable such as %NOPE% expands
            // to nothing.
            i = close;
        }
    }
    return out;
}

void launchProgram(ProgramStart& start) {
    std::vector<std::string> argvText;
    // argv[0] is the program path, which execve below also uses as the file to run.
    argvText.push_back(start.program);
    argvText.insert(argvText.end(), start.arguments.begin(), start.arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argvText) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // The environment is made before the fork: the child only calls exec.
    std::vector<std::string> environmentText;
    // Any inherited TOLVANE_DRIVES is dropped, so the child sees only this host's drive map or
    // none at all. The 15 is the length of "TOLVANE_DRIVES=".
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        if (std::strncmp(*e, "TOLVANE_DRIVES=", 15) != 0) {
            environmentText.push_back(*e);
        }
    }
    if (!start.drives.empty()) {
        environmentText.push_back("TOLVANE_DRIVES=" + start.drives);
    }
    std::vector<char*> environment;
    for (std::string& e : environmentText) {
        environment.push_back(e.data());
    }
    environment.push_back(nullptr);
    // The child reports a failed exec through this pipe; a successful exec closes it unread.
    int report[2];
    // O_CLOEXEC closes the write end in the child when exec succeeds, so the parent's read then
    // returns 0 bytes.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        start.error = std::string("cannot start: ") + std::strerror(errno);
        return;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        start.error = std::string("cannot start: ") + std::strerror(errno);
        ::close(report[0]);
        ::close(report[1]);
        return;
    }
    if (pid == 0) {
        ::close(report[0]);
        int error = 0;
        // Failing to change directory or to lower the priority stops the exec, and the errno is
        // reported as a failed start.
        if (::chdir(start.directory.c_str()) != 0) {
            error = errno;
        } else {
            if (start.belowNormal) {
                // nice may legitimately return -1, so errno is cleared first and only a set errno
                // counts as failure.
                errno = 0;
                if (::nice(10) == -1 && errno != 0) {
                    error = errno;
                }
            }
            if (error == 0) {
                ::execve(argv[0], argv.data(), environment.data());
                error = errno;
            }
        }
        // The exit code 127 is never read; the parent learns the cause from the pipe.
        ssize_t ignored = ::write(report[1], &error, sizeof error);
        (void)ignored;
        ::_exit(127);
    }
    ::close(report[1]);
    int error = 0;
    ssize_t n = 0;
    do {
        // Retrying on EINTR keeps a signal from being mistaken for a successful start.
        n = ::read(report[0], &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);
    // A full errno value means the exec failed; the child has already exited, so waitpid reaps it
    // at once.
    if (n == ssize_t(sizeof error)) {
        ::waitpid(pid, nullptr, 0);
        start.error = std::string("cannot start: ") + std::strerror(error);
        return;
    }
    start.started = true;
    start.pid = int(pid);
}

void CmdInterpreter::run(const std::string& text, const std::string& directory, ScriptRun& run) {
    // Each run starts with echo on, in the given directory; cd lines change directory_ only for
    // the lines after them in the same run.
    directory_ = directory;
    scriptPath_ = run.file;
    echo_ = true;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t end = text.find('\n', begin);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(begin, end - begin);
        // Handles CRLF scripts. A final line feed ends the loop without producing an extra empty
        // line.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        execute(line, run);
        begin = end + 1;
    }
}

std::string CmdInterpreter::windowsDirectory() const {
    return drives_.toWindows(directory_);
}

void CmdInterpreter::execute(const std::string& rawLine, ScriptRun& run) {
    // The '@' check comes after leading blanks are trimmed, and it hides only this line's echo.
    std::string line = trimLeft(rawLine);
    bool quiet = false;
    if (!line.empty() && line[0] == '@') {
        quiet = true;
        line = trimLeft(line.substr(1));
    }
    if (line.empty()) {
        return;
    }
    if (echo_ && !quiet) {
        // The echoed prompt shows the line before percent expansion, after the Windows form of the
        // current directory.
        run.output.push_back(windowsDirectory() + ">" + line);
    }
    line = expandPercents(line, scriptPath_);
    std::string word;
    std::string rest;
    splitCommand(line, word, rest);
    // "::" is tested on the whole line because splitCommand keeps the colons in the word.
    if (word == "rem" || line.compare(0, 2, "::") == 0) {
        return;
    }
    if (word == "echo") {
        const std::string argument = trim(rest);
        // "echo." prints the rest after the dot, so "echo." alone prints an empty line and
        // "echo.off" prints "off" without turning echo off.
        if (!rest.empty() && rest[0] == '.') {
            run.output.push_back(rest.substr(1));
        } else if (lower(argument) == "off") {
            echo_ = false;
        } else if (lower(argument) == "on") {
            echo_ = true;
        } else if (argument.empty()) {
            run.output.push_back(echo_ ? "ECHO is on." : "ECHO is off.");
        } else {
            // The text after the one separating blank, trailing blanks included.
            run.output.push_back(rest.substr(1));
        }
        return;
    }
    if (word == "cd" || word == "chdir") {
        changeDirectory(rest, run);
        return;
    }
    if (word == "start") {
        start(rest, run);
        return;
    }
    run.output.push_back("'" + word + "' is not recognized as an internal or external command, " +
                         "operable program or batch file.");
}

void CmdInterpreter::changeDirectory(const std::string& arguments, ScriptRun& run) {
    std::string rest = trim(arguments);
    // The /d switch counts only when it stands alone or is followed by a blank or quote, so "cd
    // /data" is taken as a path.
    if (lower(rest.substr(0, 2)) == "/d" &&
        (rest.size() == 2 || rest[2] == ' ' || rest[2] == '"')) {
        rest = trim(rest.substr(2));
    }
    const std::string target = unquote(rest);
    if (target.empty()) {
        run.output.push_back(windowsDirectory());
        return;
    }
    std::string native;
    // A drive-prefixed target, even "C:" alone, goes through the drive map; anything else is
    // joined to the current directory with backslashes turned into slashes.
    if (std::isalpha((unsigned char)target[0]) && target.size() >= 2 && target[1] == ':') {
        native = drives_.toNative(target);
    } else {
        std::string relative = target;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        native = (fs::path(directory_) / relative).string();
    }
    std::error_code ec;
    // An unmapped drive yields an empty path, which gets the same message as a missing directory.
    if (native.empty() || !fs::is_directory(native, ec)) {
        run.output.push_back("The system cannot find the path specified.");
        return;
    }
    // lexically_normal resolves "..", and the trailing slash it can leave is dropped, except for
    // the root "/".
    directory_ = fs::path(native).lexically_normal().string();
    if (directory_.size() > 1 && directory_.back() == '/') {
        directory_.pop_back();
    }
}

void CmdInterpreter::start(const std::string& arguments, ScriptRun& run) {
    ProgramStart program;
    program.directory = directory_;
    program.drives = drives_.describe();
    std::size_t at = 0;
    std::string token = nextToken(arguments, at);
    // Switches are read until the first token that does not start with '/'. An unknown switch
    // aborts the line, and nothing is recorded in starts.
    while (!token.empty() && token[0] == '/') {
        const std::string option = lower(token);
        if (option == "/belownormal" || option == "/low") {
            program.belowNormal = true;
        } else if (option != "/normal") {
            run.output.push_back("Invalid switch - \"" + token + "\".");
            return;
        }
        token = nextToken(arguments, at);
    }
    // As for the Windows interpreter, a first quoted text is the window's title.
    if (!token.empty() && token[0] == '"') {
        token = nextToken(arguments, at);
    }
    if (token.empty()) {
        run.output.push_back("The syntax of the command is incorrect.");
        return;
    }
    const std::string name = unquote(token);
    std::string path;
    if (isWindowsAbsolute(name)) {
        path = drives_.toNative(name);
    } else {
        std::string relative = name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        path = relative.empty() || relative[0] == '/'
                   ? relative
                   : (fs::path(directory_) / relative).lexically_normal().string();
    }
    // A name given without ".exe" is accepted when only the name with ".exe" added is executable.
    if (!isExecutableFile(path) && isExecutableFile(path + ".exe")) {
        path += ".exe";
    }
    program.program = path;
    // at rests on the blank after the program token, and the +1 skips that one blank.
    program.argumentText = at < arguments.size() ? arguments.substr(at + 1) : std::string();
    for (const std::string& argument : splitCommandLine(program.argumentText)) {
        // A mapping that returns an empty path leaves the argument as written.
        const std::string native = isWindowsAbsolute(argument) ? drives_.toNative(argument) : "";
        program.arguments.push_back(native.empty() ? argument : native);
    }
    // A program that cannot be found is still recorded in starts, with its error and with started
    // false.
    if (!isExecutableFile(path)) {
        program.error = "no program " + path;
        run.output.push_back("Windows cannot find '" + name +
                             "'. Make sure you typed the name correctly, and then try again.");
    } else {
        // The launcher fills in started, pid and error in program, which is then moved into
        // run.starts.
        launch_(program);
        if (!program.started) {
            run.output.push_back(name + ": " + program.error);
        }
    }
    run.starts.push_back(std::move(program));
}

} // namespace headless

namespace headless {

ChildProcesses::~ChildProcesses() {
    // WNOHANG reaps only children that have already ended, so the destructor never blocks on a
    // running one.
    for (int pid : pids_) {
        ::waitpid(pid, nullptr, WNOHANG);
    }
}

void ChildProcesses::waitAll() {
    for (int pid : pids_) {
        // Retries only on EINTR; any other error, such as a pid already reaped, moves on to the
        // next pid.
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    pids_.clear();
}

} // namespace headless
