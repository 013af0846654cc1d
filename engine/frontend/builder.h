// The builder: turns an intermediate program into the items of a script (variables,
// constants, routines and their parameters) and the statements of its main block and routine
// bodies. Names, types of assignments and arguments, argument counts and default arguments
// are settled here, once.
#pragma once

#include <memory>
#include <string>

#include "engine/frontend/xml.h"

namespace kv::engine {

class TfsScript;
class TfsDesignator;
class TfsProgramStream;

// Builds the program element into the script. A build error is stored in the script's
// ErrorMsg, ErrorPos and ErrorUnit (what was built before it stays) and gives false; errors
// other than ScriptError pass on.
bool BuildProgram(TfsScript& script, const TfsXMLItem& program, bool needDeclarations);
// The same, freeing the element of each statement and declaration once it is built, so that
// the intermediate program and the built one never stand whole side by side. The program
// element is left without its elements.
bool BuildProgramConsuming(TfsScript& script, TfsXMLItem& program, bool needDeclarations);
// The same over a program read element by element: each element is made as the builder
// reaches it and freed once built, so the intermediate program never stands whole.
bool BuildProgramStreamed(TfsScript& script, TfsProgramStream& program, bool needDeclarations);

// Builds one designator element in the given scope (a path whose building was put off to its
// first use). Raises the build error.
std::unique_ptr<TfsDesignator> BuildDesignatorElement(TfsScript& scope, const TfsXMLItem& dsgn,
                                                      bool needDeclarations,
                                                      const std::string& unitName);

}  // namespace kv::engine
