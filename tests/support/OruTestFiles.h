// Temporary files and independent checks of written PDFs.
#pragma once

#include <string>

// A fresh path in the test scratch folder, unique per call.
std::string TestTempPath(const std::string& name);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Runs a shell command and gives its standard output and exit code.
struct TCommandResult
{
    int ExitCode = -1;
    std::string Output;
};
TCommandResult RunCommand(const std::string& command);

// qpdf --check on a file: passes only when qpdf reports no errors and no warnings.
// The result carries qpdf's own text for the failure message.
TCommandResult QpdfCheck(const std::string& path);
bool QpdfCheckPasses(const std::string& path, std::string* report = nullptr);

// The folder with the shared real-world corpus, or empty when it is missing.
std::string SharedCorpusDir();
