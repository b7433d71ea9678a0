// Temporary files and independent checks of written PDFs.
#pragma once

#include <string>

// A fresh path in the test scratch folder, unique per call.
std::string TestTempPath(const std::string& name);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// Single-quoted for the shell, whatever bytes the text holds.
std::string ShellQuoted(const std::string& text);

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

// Writes a PDF to a fresh scratch file, expects qpdf --check to pass on it and gives the path.
std::string CheckedFile(const std::string& bytes, const std::string& name);

// qpdf's normalised, decrypted form of a file (--qdf --static-id --object-streams=disable);
// options go before the password. Expects qpdf to succeed. qpdf notes each object's number in
// the input, which an encryption dictionary shifts, so its "%% Original object ID:" lines are left out.
std::string QpdfDecrypted(const std::string& path, const std::string& password, const std::string& options = "");

// The folder with the shared real-world corpus, or empty when it is missing.
std::string SharedCorpusDir();
