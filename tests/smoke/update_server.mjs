// The smoke test's update server: the page tests' fake update server (test
// CA and minisign keys made now), announcing <program> as a newer release.
// Writes the program's start options, one a line, to <options file> once it
// serves, and serves until SIGTERM. The options leave out the page tests'
// install target: the program installs over itself.
//
//   node update_server.mjs <program> <options file>
import { readFile, rename, writeFile } from 'node:fs/promises';

import { startFakeUpdateServer } from '../pages/support/update-server.mjs';

const [program, optionsFile] = process.argv.slice(2);
const updates = await startFakeUpdateServer();
// Each check is answered a second late, so the page's own check at load is
// still running when the program is driven to check (the core refuses one).
await updates.offer({
  version: '1000.0.0', notes: 'The smoke test release', package: await readFile(program), checkDelayMs: 1000,
});

const options = [...updates.hostArgs];
options.splice(options.indexOf('--install-updates-to'), 2);
await writeFile(`${optionsFile}.partial`, `${options.join('\n')}\n`);
await rename(`${optionsFile}.partial`, optionsFile);

process.on('SIGTERM', async () => {
  await updates.stop();
  process.exit(0);
});
