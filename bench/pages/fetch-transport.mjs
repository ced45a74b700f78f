// The host object installed over plain fetch to the host's invoke route, for
// the benches: Playwright's binding would add its own copying and hops to
// every call being timed.

import { TOKEN_HEADER } from '../../tests/pages/support/host.mjs';

// The statement a bench page runs before its own scripts.
// A call's byte arguments go after its JSON text in the same body, as the
// host reads them (X-Call-Length: the text's length).
export async function fetchHostObjectInstaller(host) {
  const transport = `(call) => {
    const headers = { 'Content-Type': 'application/json', ${JSON.stringify(TOKEN_HEADER)}: ${JSON.stringify(host.token)} };
    const invocation = { window: 'main', cmd: call.cmd, args: call.args };
    let body = JSON.stringify(invocation);
    if (call.bytes) {
      const named = Object.entries(call.bytes);
      const text = new TextEncoder().encode(JSON.stringify({ ...invocation, bytes: named.map(([key, data]) => [key, data.length]) }));
      headers['X-Call-Length'] = String(text.length);
      body = new Blob([text, ...named.map(([, data]) => data)]);
    }
    return fetch('/__host/invoke', { method: 'POST', headers, body })
      .then((response) => response.json()).then((reply) => {
        if (reply.ok) return reply.value;
        throw new Error(reply.error);
      });
  }`;
  return `(${await host.hostObjectScript()})(${transport});`;
}
