// The account portal as the page tests see it: unreachable (its address mapped
// onto a closed local port, so a call fails at once instead of waiting for the
// network) or a stand-in HTTPS server on 127.0.0.1 with a certificate from a
// test authority made when it starts, handed to the host with --ca-file.
//
//   const portal = await startFakePortal({ '/api/booking/auth/google/exchange': { user } });
//   browser.test('...', body, { hostArgs: portal.hostArgs });
//   ...
//   await portal.stop();

import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import https from 'node:https';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';

const PORTAL_HOST = 'portal.orvane.example';

// Port 1 on the loopback is never served: connecting is refused at once.
export const UNREACHABLE_PORTAL_ARGS = Object.freeze(['--connect-to', `${PORTAL_HOST}:443:127.0.0.1:1`]);

const run = promisify(execFile);

// A test authority and a server certificate for the portal's name, signed by it.
export async function makeCertificates(folder) {
  const file = (name) => path.join(folder, name);
  await writeFile(file('server.ext'),
    `subjectAltName=DNS:${PORTAL_HOST}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n`);
  await run('openssl', ['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1',
    '-subj', '/CN=Orvane page tests authority', '-keyout', file('ca.key'), '-out', file('ca.pem'),
    '-addext', 'basicConstraints=critical,CA:TRUE', '-addext', 'keyUsage=critical,keyCertSign,cRLSign']);
  await run('openssl', ['req', '-newkey', 'rsa:2048', '-nodes', '-subj', `/CN=${PORTAL_HOST}`,
    '-keyout', file('server.key'), '-out', file('server.csr')]);
  await run('openssl', ['x509', '-req', '-in', file('server.csr'), '-CA', file('ca.pem'),
    '-CAkey', file('ca.key'), '-CAcreateserial', '-days', '1', '-extfile', file('server.ext'),
    '-out', file('server.pem')]);
  return { ca: file('ca.pem'), key: await readFile(file('server.key')), cert: await readFile(file('server.pem')) };
}

// Serves `replies` (path -> JSON body, answered with 200); any other path is
// answered 404. `requests` records each request as { path, body }.
export async function startFakePortal(replies) {
  const folder = await mkdtemp(path.join(tmpdir(), 'orvane-portal-'));
  try {
    const { ca, key, cert } = await makeCertificates(folder);
    const requests = [];
    const server = https.createServer({ key, cert }, (request, response) => {
      const chunks = [];
      request.on('data', (chunk) => chunks.push(chunk));
      request.on('end', () => {
        const body = Buffer.concat(chunks).toString('utf8');
        requests.push({ path: request.url, body });
        const reply = replies[request.url];
        response.writeHead(reply ? 200 : 404, { 'Content-Type': 'application/json' });
        response.end(JSON.stringify(reply ?? { error: 'Not found' }));
      });
    });
    await new Promise((resolve, reject) => {
      server.once('error', reject);
      server.listen(0, '127.0.0.1', resolve);
    });
    const { port } = server.address();
    return {
      hostArgs: ['--connect-to', `${PORTAL_HOST}:443:127.0.0.1:${port}`, '--ca-file', ca],
      requests,
      async stop() {
        const closed = new Promise((resolve) => server.close(resolve));
        server.closeAllConnections();
        await closed;
        await rm(folder, { recursive: true, force: true });
      },
    };
  } catch (error) {
    await rm(folder, { recursive: true, force: true });
    throw error;
  }
}
