// A program of a self-extracting file's run list in tests: it appends its command line, working
// folder and the shell's resume command to "C:\\recorder.txt", and holds while a test asks it to
// (so the test can end the shell meanwhile).
#include "deploy/shell/testing/record_file.h"

int main() {
  extractorshell_testing::AppendRecord("recorder");
  extractorshell_testing::HoldIfAsked("recorder");
  return 0;
}
