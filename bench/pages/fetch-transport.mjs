// The host object installed over plain fetch to the host's invoke route, for
// the benches: Playwright's binding would add its own copying and hops to
// every call being timed.

import { TOKEN_HEADER } from '../../tests/pages/support/host.mjs';

// The statement a bench page runs before its own scripts.
export async function fetchHostObjectInstaller(host) {
  const transport = `(call) => fetch('/__host/invoke', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', ${JSON.stringify(TOKEN_HEADER)}: ${JSON.stringify(host.token)} },
      body: JSON.stringify({ window: 'main', cmd: call.cmd, args: call.args }),
    }).then((response) => response.json()).then((reply) => {
      if (reply.ok) return reply.value;
      throw new Error(reply.error);
    })`;
  return `(${await host.hostObjectScript()})(${transport});`;
}
