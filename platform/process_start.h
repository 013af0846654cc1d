// Starting programs and opening documents and URLs. Every name and argument reaches the
// system as one element of an argument vector: nothing passes through a shell.
//
//   int code = kv::sys::openDocument("/home/u/report.odt", "/home/u");  // through xdg-open
//   int code = kv::sys::startExecutable("gedit", "-s \"a b.txt\"");     // PATH, split params
//
// Results are the shell's codes of the desktop this program was first written for, so that
// scripts and message boxes keep their meaning: 0 started, 2 file missing, 3 directory
// missing, 5 not permitted, 31 no program for the document.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace kv::sys {

enum StartCode : int {
  kStarted = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kAccessDenied = 5,
  kNoAssociation = 31,
};

// The document opener: a program and its leading arguments, the document appended as the
// last element. {"xdg-open"} unless set (tests point it at a recording script).
std::vector<std::string> opener();
void setOpener(std::vector<std::string> command);

// How long the opener is waited for before it counts as started: a second unless set (tests
// on a loaded machine lengthen it).
std::chrono::milliseconds openerGrace();
void setOpenerGrace(std::chrono::milliseconds grace);

// Whether the text starts with a URL scheme: two or more letters (then letters, digits, '+',
// '-', '.') and ':'. "C:\x" is no URL.
bool hasUrlScheme(std::string_view text);

// Opens a URL as it is, or a document by its absolute path, with the opener; workDir ("" for
// the current one) is its working directory. A missing local document is kFileNotFound before
// anything starts. The opener's exit 2 gives kFileNotFound, any other failure kNoAssociation;
// still running after a second counts as started. Texts are OS (UTF-8) texts.
int openDocument(const std::string& target, const std::string& workDir = {});

// Starts a program: '\' read as '/', a bare name looked up in PATH; an executable file starts
// in its own directory with params split as a command line (quotes group, no shell); an
// existing file that is not executable opens as a document (params dropped).
int startExecutable(std::string_view name, std::string_view params);

// A command line split into arguments as QProcess::splitCommand does: blanks separate, double
// quotes group, three double quotes in a row are one literal quote.
std::vector<std::string> splitCommand(std::string_view line);

}  // namespace kv::sys
