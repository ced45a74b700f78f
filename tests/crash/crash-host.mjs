// orvane-headless on a data folder that outlives it: started, spoken to over
// its test routes, killed with SIGKILL and started again on the same folders.
// The portal is a closed local port, so nothing touches the network; the host
// runs in UTC so that its clock is plain arithmetic.

import { spawn } from 'node:child_process';
import { watch } from 'node:fs';
import { readdir } from 'node:fs/promises';
import path from 'node:path';

import { headlessExecutable, hostEnvironment, httpRequest, TOKEN_HEADER } from '../pages/support/host.mjs';
import { UNREACHABLE_PORTAL_ARGS } from '../pages/support/portal.mjs';

const FIRST_LINE_PATIENCE_MS = 30_000;

export class CrashHost {
  #child;
  #exited;

  constructor(child, first, exited, stderr) {
    this.#child = child;
    this.#exited = exited;
    this.url = first.url;
    this.token = first.token;
    this.stderr = stderr;
  }

  // The host's answer ({ ok, value } or { ok, error }) to one command; an
  // HTTP status other than 200 rejects.
  async invoke(cmd, args = {}) {
    return this.#route('/__host/invoke', { window: 'main', cmd, args });
  }

  // The same with the body's JSON text already written (large documents).
  async invokeText(text) {
    return this.#route('/__host/invoke', text);
  }

  setClock(setting) { return this.#route('/__host/clock', setting); }

  async #route(route, body) {
    const text = typeof body === 'string' ? body : JSON.stringify(body);
    const response = await httpRequest(new URL(route, this.url),
      { method: 'POST', headers: { [TOKEN_HEADER]: this.token }, body: text });
    if (response.status !== 200) throw new Error(`${route} answered ${response.status}: ${response.text}`);
    return response.json;
  }

  // SIGKILL, then waits until the process is gone.
  async kill() {
    if (this.#child.exitCode === null && this.#child.signalCode === null) this.#child.kill('SIGKILL');
    return this.#exited;
  }
}

// Starts a host on `folders`; rejects when it ends or stays silent before its
// first line (which the caller counts as a start that failed).
export function startCrashHost(folders) {
  const child = spawn(headlessExecutable(), [...UNREACHABLE_PORTAL_ARGS], {
    env: hostEnvironment(folders, 'UTC'), stdio: ['ignore', 'pipe', 'pipe'],
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr = (stderr + chunk).slice(-4000); });
  return new Promise((resolve, reject) => {
    let buffered = '';
    const timer = setTimeout(() => {
      child.kill('SIGKILL');
      reject(new Error(`no first line within ${FIRST_LINE_PATIENCE_MS} ms: ${stderr}`));
    }, FIRST_LINE_PATIENCE_MS);
    const onData = (chunk) => {
      buffered += chunk.toString('utf8');
      const end = buffered.indexOf('\n');
      if (end < 0) return;
      child.stdout.off('data', onData);
      child.stdout.resume();
      clearTimeout(timer);
      try {
        resolve(new CrashHost(child, JSON.parse(buffered.slice(0, end)), exited, () => stderr));
      } catch (error) {
        child.kill('SIGKILL');
        reject(error);
      }
    };
    child.stdout.on('data', onData);
    child.on('error', (error) => { clearTimeout(timer); reject(error); });
    exited.then(({ code, signal }) => {
      clearTimeout(timer);
      reject(new Error(`orvane-headless ended (${code ?? signal}) before its first line: ${stderr}`));
    });
  });
}

// Counts what changes in the folders under a root (inotify, through fs.watch
// on each folder), so that a kill can land just after the n-th change: a
// temporary file made or written to, a rename over a stored file, a backup
// rotated away. The database's own files are left out: its many page writes
// would drown the rest, and SQLite keeps its store whole by itself. Folders
// made later are watched from the next call of watchNewFolders().
const DATABASE_FILE = /\.db(-wal|-shm|-journal)?$/;

export class EntryEvents {
  #root;
  #count = 0;
  #waiters = [];
  #watchers = new Map();

  constructor(root) { this.#root = root; }

  async watchNewFolders() {
    const folders = [this.#root];
    for (const entry of await readdir(this.#root, { withFileTypes: true, recursive: true })) {
      if (entry.isDirectory()) folders.push(path.join(entry.parentPath ?? entry.path, entry.name));
    }
    for (const folder of folders) {
      if (this.#watchers.has(folder)) continue;
      const watcher = watch(folder, (type, name) => this.#changed(name));
      watcher.on('error', () => {});  // a folder removed under the watch
      this.#watchers.set(folder, watcher);
    }
  }

  #changed(name) {
    if (DATABASE_FILE.test(name ?? '')) return;
    this.#count += 1;
    this.#waiters = this.#waiters.filter(({ target, resolve }) => {
      if (this.#count < target) return true;
      resolve();
      return false;
    });
  }

  get count() { return this.#count; }

  // Resolves once `target` changes were seen in all.
  reached(target) {
    if (this.#count >= target) return Promise.resolve();
    return new Promise((resolve) => this.#waiters.push({ target, resolve }));
  }

  close() {
    for (const watcher of this.#watchers.values()) watcher.close();
  }
}
