// The host object that both desktop layers put into every page before the
// page's own scripts run: window.__ORVANE__ = { core: { invoke(name, args) } },
// whose invoke answers a promise that resolves with the command's answer or
// rejects with its error text as a plain string.
//
// One script, platform/host-object.js, embedded at build time, defines it for
// every layer; a layer only supplies the transport that carries a call to the
// core (the GTK layer a WebKit script message, the browser tests the headless
// host's invoke route).
#pragma once

#include <string>
#include <string_view>

namespace orvane {

// host-object.js as written: one function expression over a transport.
std::string_view host_object_source();

// The statement that defines the host object over `transport`, a script
// expression for a function that takes {cmd, args} and returns a promise of
// the answer: "(" + source + ")(" + transport + ");".
std::string host_object_script(std::string_view transport);

}  // namespace orvane
