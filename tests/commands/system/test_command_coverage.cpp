// Every command of the catalogue is carried out somewhere: by the run loop itself or by an
// executor of the full table.
#include "commands/command_table.h"
#include "interpreter/flow_commands.h"
#include "script/catalogue.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

using namespace velmo;

TEST(CommandCoverage, EveryCatalogueCommandIsFlowOrExecutor)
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
        // Exactly one of the two: an executor for a flow command would never run.
        EXPECT_EQ(int(flow) + int(executor), 1)
            << GetCommandInfo(code).Name.toStdString();
    }
    EXPECT_EQ(covered, 55);
}
