// Every command of the catalogue is carried out somewhere: by the run loop itself, by an
// executor of the full table, or it is on the short list of commands still to come.
#include "commands/command_table.h"
#include "interpreter/flow_commands.h"
#include "script/catalogue.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

using namespace velmo;

namespace {

// Commands the catalogue knows that nothing carries out yet; a line of one does nothing.
constexpr int kStillToCome[] = {Cmd::Video, Cmd::SeriellIO, Cmd::DdeSenden, Cmd::TaskleistenSymbol};

bool stillToCome(int code)
{
    return std::find(std::begin(kStillToCome), std::end(kStillToCome), code) != std::end(kStillToCome);
}

} // namespace

TEST(CommandCoverage, EveryCatalogueCommandIsFlowExecutorOrStillToCome)
{
    const CommandTable table = FullCommandTable();
    int covered = 0;
    for (int code = 1; code <= Cmd::Last; ++code) {
        SCOPED_TRACE(code);
        const bool flow = IsFlowCommand(code);
        const bool executor = table.run[size_t(code)] != nullptr;
        if (!IsCatalogueCode(code)) {
            EXPECT_FALSE(flow || executor) << "no command has this code";
            continue;
        }
        ++covered;
        // Exactly one of the three: an executor for a flow command would never run, and a
        // command that gets its executor leaves the list.
        EXPECT_EQ(int(flow) + int(executor) + int(stillToCome(code)), 1)
            << GetCommandInfo(code).Name.toStdString();
    }
    EXPECT_EQ(covered, 55);
}
