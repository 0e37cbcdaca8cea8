// fuzz-link: oq_sonar_sim
// Bytes on the command channel as the simulated sonar sees them: the request
// framing and the handling of every request, with no socket. Also discovery
// answers as the product sees them: acceptance, record and name.

#include "FuzzDeep.h"
#include "SimCommandParser.h"
#include "SimCommandServer.h"
#include "SimDeviceState.h"
#include "netClass/UdpSerchDev.h"
#include "processClass/SearchDev.h"
#include "sdk/deviceTotalInfo.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static sim::SimDeviceState state;
    static sim::CommandServerOptions options = [] {
        sim::CommandServerOptions o;
        o.calibrationDelayMs = 0;
        return o;
    }();
    static sim::SimCommandServer server(state, options);

    // The first byte picks how the stream is cut into receive chunks.
    const size_t chunk = size ? (data[0] % 64) + 1 : 1;
    sim::SimCommandParser parser;
    for (size_t off = size ? 1 : 0; off < size; off += chunk) {
        parser.feed(data + off, size - off < chunk ? size - off : chunk);
        sim::SimRequest r;
        while (parser.next(r)) {
            bool drop = false;
            server.handle(r, &drop);
            fuzzdeep::reached();   // a whole request parsed and answered
        }
    }
    state.clearRequests();

    if (UdpSerchDev::isAcceptedAnswer(data, size)) {
        const deviceTotalInfo info = deviceTotalInfo::fromBytes(data, size);
        std::vector<SearchDev::searchedDevInfo> devices{{"127.0.0.1", "127.0.0.1", info},
                                                         {"127.0.0.1", "127.0.0.2", deviceTotalInfo::fromBytes(data + size / 2, size - size / 2)}};
        (void)SearchDev::sortedNameAndIp(devices);
        (void)info.maxRange(0);
    }
    return 0;
}
