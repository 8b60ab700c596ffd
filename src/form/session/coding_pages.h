// Pages 4 and 5 of the input form: the decryption method and the coding
// type, with the list of allowed coding types and the direct-entry test.
#pragma once

namespace domavex {

struct Program;

void MethodPage(Program& program);
void CodingTypePage(Program& program);

}  // namespace domavex
