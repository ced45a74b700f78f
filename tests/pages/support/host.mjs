// Starts orvane-headless with throw-away home and XDG folders and speaks its
// test routes. The executable comes from ORVANE_HEADLESS (ctest sets it).
//
// Time zone: the host and the browser both run in Europe/Berlin. A zone with
// summer time makes date rules meet both UTC offsets; pass another zone to
// startHost() when a test needs one.

import { spawn } from 'node:child_process';
import { mkdtemp, mkdir, rm } from 'node:fs/promises';
import http from 'node:http';
import { tmpdir } from 'node:os';
import path from 'node:path';

export const HOST_TIME_ZONE = 'Europe/Berlin';
export const TOKEN_HEADER = 'X-Host-Token';

const FIRST_LINE_PATIENCE_MS = 20_000;
const EXIT_PATIENCE_MS = 15_000;

export function headlessExecutable() {
  const file = process.env.ORVANE_HEADLESS;
  if (!file) throw new Error('ORVANE_HEADLESS must name the orvane-headless executable');
  return file;
}

// The project's version (ctest passes it from CMakeLists.txt's project()).
export function projectVersion() {
  const version = process.env.ORVANE_PROJECT_VERSION;
  if (!version) throw new Error('ORVANE_PROJECT_VERSION must name the project version');
  return version;
}

// One HTTP request on a connection of its own (no keep-alive, so a closing
// server never meets a reused socket). Resolves { status, headers, text, json }
// where json is the parsed body or undefined.
export function httpRequest(url, { method = 'GET', headers = {}, body } = {}) {
  return new Promise((resolve, reject) => {
    const payload = body === undefined ? undefined : Buffer.from(body);
    const request = http.request(url, {
      method,
      agent: false,
      headers: payload ? { 'Content-Type': 'application/json', ...headers } : headers,
    }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('error', reject);
      response.on('end', () => {
        const text = Buffer.concat(chunks).toString('utf8');
        let json;
        try { json = JSON.parse(text); } catch { json = undefined; }
        resolve({ status: response.statusCode, headers: response.headers, text, json });
      });
    });
    request.on('error', reject);
    request.end(payload);
  });
}

// An invocation with dense byte arguments ({key: Uint8Array}): its JSON text
// naming them in "bytes", then their bytes in that order, the text's length
// in X-Call-Length.
export function denseInvocation(invocation, bytes) {
  const named = Object.entries(bytes);
  const text = Buffer.from(JSON.stringify({ ...invocation, bytes: named.map(([key, data]) => [key, data.length]) }));
  return {
    body: Buffer.concat([text, ...named.map(([, data]) => data)]),
    headers: { 'X-Call-Length': String(text.length) },
  };
}

// A scratch root with the host's home and XDG folders.
export async function makeHostFolders(prefix = 'orvane-pages-') {
  const root = await mkdtemp(path.join(tmpdir(), prefix));
  const folders = { root };
  for (const name of ['home', 'data', 'config', 'cache', 'runtime']) {
    folders[name] = path.join(root, name);
    await mkdir(folders[name], { mode: 0o700 });
  }
  return folders;
}

export function hostEnvironment(folders, timeZone) {
  return {
    ...process.env,
    HOME: folders.home,
    XDG_DATA_HOME: folders.data,
    XDG_CONFIG_HOME: folders.config,
    XDG_CACHE_HOME: folders.cache,
    XDG_RUNTIME_DIR: folders.runtime,
    TZ: timeZone,
  };
}

function collect(stream) {
  const chunks = [];
  stream.on('data', (chunk) => chunks.push(chunk));
  return () => Buffer.concat(chunks).toString('utf8');
}

// Resolves { code, signal } at the end; rejects when the program cannot start.
function exitOf(child) {
  return new Promise((resolve, reject) => {
    child.on('exit', (code, signal) => resolve({ code, signal }));
    child.on('error', reject);
  });
}

function withPatience(promise, ms, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`${what} took longer than ${ms} ms`)), ms);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// Resolves the parsed first line of standard output; rejects when the host
// ends (or says nothing) first.
function firstLine(child, exited, stderr) {
  const line = new Promise((resolve, reject) => {
    let buffered = '';
    child.stdout.on('data', (chunk) => {
      if (buffered === null) return;
      buffered += chunk.toString('utf8');
      const end = buffered.indexOf('\n');
      if (end < 0) return;
      const text = buffered.slice(0, end);
      buffered = null;
      try {
        resolve(JSON.parse(text));
      } catch {
        reject(new Error(`first line is not JSON: ${text}`));
      }
    });
    exited.then(({ code, signal }) => reject(new Error(
      `orvane-headless ended (${code ?? signal}) before its first line: ${stderr()}`)), reject);
  });
  return withPatience(line, FIRST_LINE_PATIENCE_MS, 'the first line of orvane-headless');
}

// Runs orvane-headless with `args` until it ends by itself; for arguments it
// refuses. Resolves { code, signal, stdout, stderr }.
export async function runHostToExit(args, { timeZone = HOST_TIME_ZONE } = {}) {
  const folders = await makeHostFolders();
  try {
    const child = spawn(headlessExecutable(), args, {
      env: hostEnvironment(folders, timeZone), stdio: ['ignore', 'pipe', 'pipe'],
    });
    const stdout = collect(child.stdout);
    const stderr = collect(child.stderr);
    const exited = exitOf(child);
    let ended;
    try {
      ended = await withPatience(exited, EXIT_PATIENCE_MS, 'orvane-headless ending by itself');
    } catch (error) {
      child.kill('SIGKILL');
      throw error;
    }
    return { ...ended, stdout: stdout(), stderr: stderr() };
  } finally {
    await rm(folders.root, { recursive: true, force: true });
  }
}

export class Host {
  constructor(child, first, folders, exited, stderr, timeZone) {
    this.url = first.url;
    this.token = first.token;
    this.port = Number(new URL(first.url).port);
    this.folders = folders;
    this.timeZone = timeZone;
    this.stderr = stderr;
    this.child = child;
    this.exited = exited;
  }

  // A request to the host; the token is sent unless `token` says otherwise
  // (null: no token header at all). A body that is not text or bytes goes as
  // its JSON text.
  request(method, route, { body, token = this.token, headers = {} } = {}) {
    const sent = token === null ? { ...headers } : { [TOKEN_HEADER]: token, ...headers };
    const payload = body === undefined || typeof body === 'string' || body instanceof Uint8Array
      ? body : JSON.stringify(body);
    return httpRequest(new URL(route, this.url), { method, headers: sent, body: payload });
  }

  async #route(method, route, body, headers) {
    const response = await this.request(method, route, { body, headers });
    if (response.status !== 200) {
      throw new Error(`${method} ${route} answered ${response.status}: ${response.text}`);
    }
    return response.json;
  }

  // Runs a command as a page of `window` would. Resolves the host's answer:
  // { ok: true, value } or { ok: false, error }. `bytes` ({key: Uint8Array})
  // are byte arguments, carried densely as the host object's transports do.
  invoke(window, cmd, args = {}, bytes = {}) {
    if (Object.keys(bytes).length === 0) return this.#route('POST', '/__host/invoke', { window, cmd, args });
    const { body, headers } = denseInvocation({ window, cmd, args }, bytes);
    return this.#route('POST', '/__host/invoke', body, headers);
  }

  windows() { return this.#route('GET', '/__host/windows'); }

  // { save, folder }: a path, or null for a cancelled dialog; a key left out
  // keeps its answer. Answers stay until set again.
  setDialogs(answers) { return this.#route('POST', '/__host/dialogs', answers); }

  opened() { return this.#route('GET', '/__host/opened'); }

  // The program's host-object script, to install in a browser's pages.
  async hostObjectScript() {
    const response = await this.request('GET', '/__host/host-object.js');
    if (response.status !== 200) {
      throw new Error(`GET /__host/host-object.js answered ${response.status}: ${response.text}`);
    }
    return response.text;
  }

  // { now: 'YYYY-MM-DDTHH:MM:SS' } fixes the local wall clock;
  // { advance: seconds } moves the wall and monotonic clocks forward.
  setClock(setting) { return this.#route('POST', '/__host/clock', setting); }

  // Sends `signal` and waits for the end. Resolves { code, signal } when the
  // host ended with status 0; rejects otherwise. The folders go either way.
  async stop(signal = 'SIGTERM') {
    if (this.child.exitCode === null && this.child.signalCode === null) this.child.kill(signal);
    let ended;
    try {
      ended = await withPatience(this.exited, EXIT_PATIENCE_MS, 'orvane-headless stopping');
    } catch (error) {
      this.child.kill('SIGKILL');
      throw error;
    } finally {
      await rm(this.folders.root, { recursive: true, force: true });
    }
    if (ended.code !== 0) {
      throw new Error(`orvane-headless ended with ${ended.code ?? ended.signal}: ${this.stderr()}`);
    }
    return ended;
  }
}

// Starts a host with fresh folders; `args` are extra command-line arguments.
export async function startHost({ args = [], timeZone = HOST_TIME_ZONE } = {}) {
  const folders = await makeHostFolders();
  const child = spawn(headlessExecutable(), args, {
    env: hostEnvironment(folders, timeZone), stdio: ['ignore', 'pipe', 'pipe'],
  });
  const stderr = collect(child.stderr);
  const exited = exitOf(child);
  try {
    const first = await firstLine(child, exited, stderr);
    return new Host(child, first, folders, exited, stderr, timeZone);
  } catch (error) {
    child.kill('SIGKILL');
    await rm(folders.root, { recursive: true, force: true });
    throw error;
  }
}
