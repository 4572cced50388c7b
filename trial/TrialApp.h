#pragma once
// The pelvane-trial command line: create a trial database, run T-SQL batches
// on one, or run the panel on one.
namespace trial {

// Parses the arguments, creates the application object the mode needs and runs it.
int trialMain(int argc, char** argv);

} // namespace trial
