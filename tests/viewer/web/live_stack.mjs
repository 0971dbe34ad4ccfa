// Starts the live viewer's real parts for a browser: sample recordings below a fresh platform
// root, frserver on 127.0.0.1, and frhost --stay with the plug-in in live mode.
import { spawn, execFileSync } from 'node:child_process';
import { createServer, request as httpRequest } from 'node:http';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

export function requireEnv(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run this through CTest (tests/viewer/web/CMakeLists.txt)`);
  return value;
}

// Resolves with the first line that matches, from a child's stream; rejects when the child
// ends first. Every line is also kept in lines (without the request client's reply bodies).
function watchLines(child, stream, lines) {
  const waiters = [];
  const reader = createInterface({ input: stream, crlfDelay: Infinity });
  reader.on('line', (line) => {
    // The request client prints each reply body, which can be megabytes; only short lines stay.
    if (line.length < 400) lines.push(line);
    for (const w of waiters.splice(0)) if (!w.test(line)) waiters.push(w);
  });
  child.on('exit', (code, signal) => {
    const ended = `the process ended (${code ?? signal}) before`;
    for (const w of waiters.splice(0)) w.reject(new Error(`${ended}: ${w.pattern}`));
  });
  return (pattern) => new Promise((resolve, reject) => {
    const found = lines.find((l) => pattern.test(l));
    if (found) { resolve(found); return; }
    waiters.push({ pattern, reject, test: (line) => (pattern.test(line) ? (resolve(line), true) : false) });
  });
}

function exited(child) {
  return new Promise((resolve) => {
    const ended = child.exitCode !== null || child.signalCode !== null;
    if (ended) resolve({ code: child.exitCode, signal: child.signalCode });
    else child.on('exit', (code, signal) => resolve({ code, signal }));
  });
}

// A server that knows only the fault-record server's older requests, as another or an older
// server would: it passes every request on to the real one but answers the details request
// with 404. Resolves with its port.
function startOlderServer(targetPort) {
  const server = createServer((req, res) => {
    if (req.url === '/getRecordInfo') {
      req.resume();
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('unknown request');
      return;
    }
    const target = { host: '127.0.0.1', port: targetPort, path: req.url, method: req.method, headers: req.headers };
    const forward = httpRequest(target,
      (answer) => { res.writeHead(answer.statusCode, answer.headers); answer.pipe(res); });
    forward.on('error', () => { res.writeHead(502); res.end(); });
    req.pipe(forward);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

export class LiveStack {
  // extraRecordings: [{group, name, channels, samples, rate}] written with fr_sine_recording;
  // options.knownRecordings: the recordings with known details go into this group;
  // options.manyRecordings: {group, count} (or a list of them): that group holds count recordings
  // of fr_many_recordings;
  // options.writeData(folder): writes more into the data folder before frserver starts;
  // options.emptyGroups: the folders of these groups are emptied;
  // options.serverArgs: more options for frserver;
  // options.olderServer: the plug-in talks to a server without the details request;
  // options.units: the FRUI_UNITS table.
  constructor(extraRecordings = [], options = {}) {
    this.extraRecordings = extraRecordings;
    this.options = options;
    this.root = mkdtempSync(join(tmpdir(), 'frlive-'));
    this.children = [];
  }

  async start() {
    for (const dir of ['cfg', 'log', 'data']) mkdirSync(join(this.root, dir), { recursive: true });
    const data = join(this.root, 'data');
    execFileSync(requireEnv('FR_SAMPLEGEN'), ['--data', data], { stdio: 'ignore' });
    for (const r of this.extraRecordings) {
      execFileSync(requireEnv('FR_SINEGEN'),
        [join(data, r.group, r.name), String(r.channels), String(r.samples), String(r.rate)], { stdio: 'inherit' });
    }
    for (const { group, count } of [this.options.manyRecordings ?? []].flat()) {
      // That group holds these alone: its sample recordings go.
      rmSync(join(data, group), { recursive: true, force: true });
      mkdirSync(join(data, group));
      execFileSync(requireEnv('FR_MANYGEN'), [join(data, group), String(count)], { stdio: 'inherit' });
    }
    for (const group of this.options.emptyGroups ?? []) {
      rmSync(join(data, group), { recursive: true, force: true });
      mkdirSync(join(data, group));
    }
    this.options.writeData?.(data);
    if (this.options.knownRecordings) {
      execFileSync(requireEnv('FR_KNOWNGEN'), [join(data, this.options.knownRecordings)], { stdio: 'ignore' });
    }
    await this.startServer();
    if (this.options.olderServer) this.older = await startOlderServer(this.serverPort);
    this.writeSettings();
    await this.startHost();
    return this;
  }

  // The port the plug-in is set to talk to.
  pluginServerPort() {
    return this.older ? this.older.address().port : this.serverPort;
  }

  async startServer() {
    const extra = this.options.serverArgs ?? [];
    // The index lives and goes with the root, unless the test chose one (or none).
    const ownIndex = extra.some((a) => ['--index', '--no-index', '--index-postgresql'].includes(a))
      ? [] : ['--index', join(this.root, 'index.sqlite')];
    const options = ['--data', join(this.root, 'data'), '--listen', '127.0.0.1', '--port', '0', ...ownIndex, ...extra];
    this.server = spawn(requireEnv('FR_FRSERVER'), options,
      { stdio: ['ignore', 'pipe', 'pipe'] });
    this.children.push(this.server);
    this.serverLines = [];
    this.serverErrors = [];
    this.waitServerError = watchLines(this.server, this.server.stderr, this.serverErrors);
    const line = await watchLines(this.server, this.server.stdout, this.serverLines)(/^\d+$/);
    this.serverPort = Number(line);
  }

  // Resolves once the server's index holds every recording of the folder (its log says so).
  indexComplete() {
    return this.waitServerError(/: (complete|reused and checked): \d+ recordings/);
  }

  writeSettings() {
    writeFileSync(join(this.root, 'cfg', 'FaultRecordSet.ini'),
      `[General]\nIP=127.0.0.1\nPort=${this.pluginServerPort()}\nTimeout=5\nGridLineVisible=1\nBKColor=7,54,80\n` +
      '[ChartColor]\nChartNum=3\nChart1=255,215,0\nChart2=0,200,83\nChart3=255,82,82\n');
    writeFileSync(join(this.root, 'cfg', 'debug.ini'), '[FAULTRECORD]\nDebugFlag=1\nDebugLevel=3\n');
  }

  async startHost() {
    this.host = spawn(requireEnv('FR_FRHOST'), ['--library', requireEnv('FR_PLUGIN'), '--stay'], {
      stdio: ['ignore', 'pipe', 'pipe'],
      env: { ...process.env, KXROOT: this.root, FR_ANSI_CODEPAGE: 'UTF-8', FRUI_LIVE: '1',
             FRUI_UNITS: this.options.units ?? 'UA=kV,UB=kV,UC=kV,3U0=kV,IA=A,IB=A,IC=A' },
    });
    this.children.push(this.host);
    this.hostLines = [];
    this.hostErrors = [];
    this.waitHostLine = watchLines(this.host, this.host.stdout, this.hostLines);
    this.waitHostError = watchLines(this.host, this.host.stderr, this.hostErrors);
    this.hostExit = exited(this.host);
    const line = await this.waitHostLine(/live viewer at http:\/\//);
    this.url = line.slice(line.indexOf('http://'));
  }

  // Stops the fault-record server only: the viewer stays, its queries then fail.
  async stopServer() {
    this.server.kill('SIGTERM');
    await exited(this.server);
  }

  pluginLog() {
    return join(this.root, 'log', 'FAULTRECORD', 'plugin_FR.log');
  }

  async stop() {
    this.older?.close();
    this.older?.closeAllConnections();
    for (const child of this.children) if (child.exitCode === null && child.signalCode === null) child.kill('SIGTERM');
    await Promise.all(this.children.map(exited));
    rmSync(this.root, { recursive: true, force: true });
  }
}
