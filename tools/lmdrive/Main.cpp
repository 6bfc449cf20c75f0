// lmdrive: the spooler side's stand-in (see HelpText in Options.cpp).
#include <windows.h>

#include <memory>
#include <new>
#include <vector>

#include "tools/lmdrive/Commands.h"
#include "tools/lmdrive/MonitorProcess.h"
#include "tools/lmdrive/Options.h"
#include "tools/lmdrive/Output.h"
#include "tools/common/PipeServer.h"
#include "tools/lmdrive/Session.h"
#include "tools/lmdrive/Status.h"

namespace {

std::wstring FreshServerName() {
    return L"lmdrive." + std::to_wstring(GetCurrentProcessId()) + L"." + std::to_wstring(GetTickCount64());
}

int Run(int argc, wchar_t** argv) {
    const Options options = ParseOptions(argc, argv);
    const CommandTable table = BuildCommandTable();
    if (options.help) {
        WriteLine(STD_OUTPUT_HANDLE, HelpText(table));
        return kExitOk;
    }
    std::vector<ScriptLine> lines;
    if (!options.scriptFile.empty()) lines = ReadScript(options.scriptFile);
    lines.insert(lines.end(), options.lines.begin(), options.lines.end());

    // Every line is checked before anything starts.
    PrepareContext context;
    context.guard = options.guard;
    std::vector<std::unique_ptr<Action>> actions;
    for (const ScriptLine& line : lines) {
        try {
            actions.push_back(table.Prepare(line, context));
        } catch (const LineError& error) {
            throw Failure{kExitUsage, line.origin + L": " + error.message + L"; nothing was sent"};
        }
    }

    Output output(options.jsonFile, options.quiet);
    const SessionOptions sessionOptions{options.timeoutMs, options.keep};
    if (options.dryRun) {
        Session session(output, sessionOptions, nullptr, nullptr);
        return session.Run(actions);
    }

    const std::wstring server = options.server.empty() ? FreshServerName() : options.server;
    const std::wstring monitorPath = ResolveMonitorPath(options.monitor);
    // The monitor inherits lmdrive's environment; the link reads these when it opens.
    if (!options.delivery.empty()) SetEnvironmentVariableW(L"LM_LINK_DELIVERY", options.delivery.c_str());
    if (!options.shakeSeed.empty()) SetEnvironmentVariableW(L"LM_LINK_SHAKE_SEED", options.shakeSeed.c_str());
    PipeServer pipe(server);
    if (!pipe.Ok()) throw Failure{lmlink::IsSafeServerName(server) ? kExitSetup : kExitUsage, pipe.Problem()};
    const MonitorProcess monitor(monitorPath, server);
    const DWORD connectMs = options.connectTimeoutMs != 0 ? options.connectTimeoutMs : options.timeoutMs;
    const auto accepted = pipe.Accept(monitor.handle(), connectMs);
    if (accepted != PipeServer::Accepted::Connected) {
        const auto code = monitor.WaitExit(0);
        if (!code) monitor.Terminate();
        throw Failure{
            kExitConnect,
            code ? L"the monitor ended with exit code " + std::to_wstring(*code) + L" without connecting"
                 : L"the monitor did not connect within " + std::to_wstring(connectMs) + L" ms; lmdrive ended it"};
    }
    const DWORD client = pipe.ClientProcessId();
    if (client != monitor.id()) {
        pipe.Refuse();
        monitor.Terminate();
        throw Failure{kExitConnect, L"process " + std::to_wstring(client) + L" connected instead of the monitor (" +
                                        std::to_wstring(monitor.id()) + L"); refused"};
    }
    output.Info(L"monitor process " + std::to_wstring(monitor.id()) + L" connected on server '" + server + L"'");
    Session session(output, sessionOptions, &pipe, &monitor);
    return session.Run(actions);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    try {
        return Run(argc, argv);
    } catch (const Failure& failure) {
        WriteLine(STD_ERROR_HANDLE, L"lmdrive: " + failure.message);
        return failure.status;
    } catch (const std::bad_alloc&) {
        WriteLine(STD_ERROR_HANDLE, L"lmdrive: out of memory");
    } catch (...) {
        WriteLine(STD_ERROR_HANDLE, L"lmdrive: unexpected internal error");
    }
    return kExitInternal;
}
