// Temporary files and independent checks of written PDFs.
#include "support/OruTestFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

namespace
{
// Gives tests their scratch files and runs command-line tools on them. The qpdf helpers all go
// through RunCommand, and CheckedFile chains path, write and check. Failures in CheckedFile and
// QpdfDecrypted are reported with EXPECT, so the test carries on and still gets a return value.
// Scratch files are not removed here.
std::string ScratchDir()
{
    const char* env = std::getenv("QUOV_TEST_TMP");
    // An empty variable counts as unset. mkdir makes one level only, and its result is ignored
    // because the folder usually exists already.
    std::string dir = env && *env ? env : "/tmp/quov_tests";
    ::mkdir(dir.c_str(), 0755);
    return dir;
}
}

std::string TestTempPath(const std::string& name)
{
    static std::atomic<int> counter{0};
    // The process id separates test programs running at once; the atomic counter separates calls
    // and threads within one.
    return ScratchDir() + "/" + std::to_string(::getpid()) + "_" + std::to_string(counter++) + "_" + name;
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    // A file that cannot be opened gives an empty string, just like an empty file.
    out << in.rdbuf();
    return out.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ShellQuoted(const std::string& text)
{
    std::string q = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and reopens it: it's becomes 'it'\''s'.
    for (const char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

TCommandResult RunCommand(const std::string& command)
{
    TCommandResult result;
    // Error text joins the output, in a compound command for its last part only.
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buf;
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0)
        result.Output.append(buf.data(), n);
    // Reading runs to end of file first; pclose then waits for the shell and returns its wait
    // status, not a plain exit code. An end by signal becomes -1 below.
    const int status = ::pclose(pipe);
    result.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TCommandResult QpdfCheck(const std::string& path)
{
    return RunCommand("qpdf --check '" + path + "'");
}

bool QpdfCheckPasses(const std::string& path, std::string* report)
{
    const TCommandResult r = QpdfCheck(path);
    // The report is filled before the verdict, so it is there on success too.
    if (report)
        *report = r.Output;
    // qpdf exits 0 when clean, 3 on warnings, 2 on errors.
    return r.ExitCode == 0 && r.Output.find("No syntax or stream encoding errors found") != std::string::npos &&
           r.Output.find("WARNING") == std::string::npos;
}

std::string CheckedFile(const std::string& bytes, const std::string& name)
{
    const std::string path = TestTempPath(name);
    WriteFileBytes(path, bytes);
    std::string report;
    EXPECT_TRUE(QpdfCheckPasses(path, &report)) << report;
    return path;
}

std::string QpdfDecrypted(const std::string& path, const std::string& password, const std::string& options)
{
    // The options go in unquoted so that the shell splits several of them; password and path are
    // quoted. The final "-" sends the PDF to standard output.
    const TCommandResult r = RunCommand("qpdf --qdf --static-id --object-streams=disable --decrypt " +
                                        (options.empty() ? std::string() : options + " ") +
                                        "--password=" + ShellQuoted(password) + " " + ShellQuoted(path) + " -");
    EXPECT_EQ(r.ExitCode, 0) << r.Output;
    std::string out;
    size_t pos = 0;
    while (pos < r.Output.size())
    {
        size_t end = r.Output.find('\n', pos);
        // A last line without a newline ends at the end of the text; adding 1 to npos would wrap
        // to 0 and the loop would never finish.
        end = end == std::string::npos ? r.Output.size() : end + 1;
        // 22 is the length of the compared prefix.
        if (r.Output.compare(pos, 22, "%% Original object ID:") != 0)
            out.append(r.Output, pos, end - pos);
        pos = end;
    }
    return out;
}

std::string SharedCorpusDir()
{
    const std::string dir = std::string(QUOV_SHARED_DIR) + "/corpus";
    struct stat st;
    // stat follows links, so a link to a folder counts; a plain file of that name gives empty.
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return dir;
    return "";
}
