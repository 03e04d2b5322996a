/*
 * Runs the built benchmark as a child process and checks how it reads its command line. Each
 * malformed, missing or conflicting option must end the run with exit status 2 and print a reason
 * that names the offending argument. A valid --only setting must hold every printed RATE/BLOCK,
 * the worst-block report and the rendered file name to that one setting. runBench launches the
 * process and waits up to a limit, killing it on timeout, so a hung bench shows up as a failed
 * assertion instead of a stalled test; settingsPrinted collects the distinct settings from the
 * captured output.
 */
#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

#include <regex>
#include <set>
#include <string>

namespace
{
// Result of one run. When the process cannot start or is killed on timeout, exitCode stays -1 and
// output stays empty, so callers check ended first.
struct BenchRun
{
    bool ended = false;
    int exitCode = -1;
    std::string output;
};

// The built benchmark with these arguments; `streams` picks what `output` holds.
BenchRun runBench (const juce::StringArray& arguments, int streams, int limitMs)
{
    // The executable path comes from the MIVORA_BENCH_PATH macro and goes first, with the given
    // arguments after it.
    juce::StringArray command (MIVORA_BENCH_PATH);
    command.addArray (arguments);
    juce::ChildProcess process;
    BenchRun run;
    // A failed start returns with ended still false, which the callers' ASSERT_TRUE on ended
    // reports.
    if (!process.start (command, streams))
        return run;
    // What is read here is a few lines: the pipe holds it until the process ends.
    run.ended = process.waitForProcessToFinish (limitMs);
    if (!run.ended)
    {
        // Killed so that a bench spinning for ever does not outlive the test; any partial output
        // is dropped.
        process.kill();
        return run;
    }
    run.output = process.readAllProcessOutput().toStdString();
    // Status 2 is what the refusal cases expect and 0 is what the valid runs expect.
    run.exitCode = (int)process.getExitCode();
    return run;
}

// Every "RATE/BLOCK" the run printed.
std::set<std::string> settingsPrinted (const std::string& output)
{
    // Matches digits, a slash and digits anywhere in the text, so "idle   44100/256   RTF" yields
    // "44100/256"; the set folds repeats, so a setting printed many times counts once.
    const std::regex setting ("[0-9]+/[0-9]+");
    std::set<std::string> found;
    for (auto it = std::sregex_iterator (output.begin(), output.end(), setting); it != std::sregex_iterator(); ++it)
        found.insert (it->str());
    return found;
}
} // namespace

// A malformed option once made it measure something else (48 Hz for "48k", nothing at all with an
// exit status of 0 for "48000") or spin for ever; each is refused at once with its reason.
TEST (BenchCommandLine, RefusesWhatItCannotRead)
{
    struct Case
    {
        juce::StringArray arguments;
        const char* named;
    };
    // Each case pairs arguments with text the error must contain; "--only" followed by "--no-peer"
    // counts as "--only" with no value, not as the value "--no-peer".
    const Case cases[] = {
        {{"--only", "48000", "idle"}, "--only 48000"},
        {{"--render", "unused-folder", "--only", "48000", "idle"}, "--only 48000"},
        {{"--only", "abc"}, "--only abc"},
        {{"--only", "48k/512"}, "--only 48k/512"},
        {{"--only", "48000/512x"}, "--only 48000/512x"},
        {{"--only", "48000/0"}, "--only 48000/0"},
        {{"--only", "48000/-512"}, "--only 48000/-512"},
        {{"--only", "48000/8193"}, "--only 48000/8193"},
        {{"--only", "7999/512"}, "--only 7999/512"},
        {{"--only", "384001/512"}, "--only 384001/512"},
        {{"--only", "99999999999999999999/512"}, "--only 99999999999999999999/512"},
        {{"--only", "/"}, "--only /"},
        {{"idle", "--only"}, "--only needs a value"},
        {{"--only", "--no-peer", "idle"}, "--only needs a value"},
        {{"--seconds"}, "--seconds needs a value"},
        {{"--seconds", "abc"}, "--seconds abc"},
        {{"--seconds", "0"}, "--seconds 0"},
        {{"--seconds", "-1"}, "--seconds -1"},
        {{"--render"}, "--render needs a value"},
        {{"--compare", ""}, "--compare needs a value"},
        {{"--render", "a", "--compare", "b"}, "--render and --compare"},
        {{"--fast"}, "unknown option: --fast"},
        {{"idle", "no-such-scenario"}, "unknown scenario or measurement: no-such-scenario"},
    };
    for (const auto& c : cases)
    {
        const auto described = c.arguments.joinIntoString (" ").toStdString();
        // Only stderr is captured, so the reason must be printed there; 20 s is ample for a
        // refusal that comes before any measuring.
        const auto run = runBench (c.arguments, juce::ChildProcess::wantStdErr, 20000);
        ASSERT_TRUE (run.ended) << described << ": still running";
        EXPECT_EQ (run.exitCode, 2) << described;
        EXPECT_NE (run.output.find (c.named), std::string::npos) << described << " printed: " << run.output;
    }
}

// Every part of a run keeps to the one setting --only names, also one no part lists of its own.
TEST (BenchCommandLine, OnlyKeepsEveryPartToItsSetting)
{
    // Comparing against a one-element set fails if any other setting is printed at all, not merely
    // if 44100/256 is missing.
    const auto rows = runBench ({"--only", "44100/256", "--seconds", "0.2", "--no-peer", "idle", "midi-bindings"},
                                juce::ChildProcess::wantStdOut, 120000);
    ASSERT_TRUE (rows.ended);
    EXPECT_EQ (rows.exitCode, 0) << rows.output;
    EXPECT_EQ (settingsPrinted (rows.output), std::set<std::string>{"44100/256"}) << rows.output;
    EXPECT_TRUE (std::regex_search (rows.output, std::regex ("\nidle +44100/256 +RTF"))) << rows.output;
    EXPECT_TRUE (std::regex_search (rows.output, std::regex ("34000 bindings.* at 44100/256"))) << rows.output;

    const auto worst =
        runBench ({"--only", "44100/256", "--seconds", "0.2", "worst-blocks"}, juce::ChildProcess::wantStdOut, 120000);
    ASSERT_TRUE (worst.ended);
    EXPECT_EQ (worst.exitCode, 0) << worst.output;
    EXPECT_EQ (settingsPrinted (worst.output), std::set<std::string>{"44100/256"}) << worst.output;
    EXPECT_TRUE (std::regex_search (worst.output, std::regex ("44100/256 +first block"))) << worst.output;

    // TemporaryFile supplies an unused path, which the bench is given as its render folder.
    const juce::TemporaryFile folder;
    const auto rendered = runBench ({"--render", folder.getFile().getFullPathName(), "--only", "44100/256", "idle"},
                                    juce::ChildProcess::wantStdOut, 120000);
    ASSERT_TRUE (rendered.ended);
    EXPECT_EQ (rendered.exitCode, 0) << rendered.output;
    const auto files = folder.getFile().findChildFiles (juce::File::findFiles, false);
    // Exactly one file, named scenario-rate-block, proves that --only also limited the render to
    // the single setting.
    ASSERT_EQ (files.size(), 1);
    EXPECT_EQ (files.getFirst().getFileName(), "idle-44100-256.wav");
    // Removed recursively because by this point the path is a folder holding the render.
    folder.getFile().deleteRecursively();
}
