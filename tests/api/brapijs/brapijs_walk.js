// Drives ventrask-server's BrAPI with BrAPI.js, the JavaScript client breeding tools use:
// pages through every germplasm, attribute and attribute value, runs each search call (POST,
// then GET search/<entity>/{searchResultsDbId}), a comma list, an empty page and the MCPD call,
// and checks each against the server's own answers read with plain fetch.
// node brapijs_walk.js SERVER_BINARY DATA_DIR NODE_MODULES_DIR
'use strict';
const {spawn} = require('child_process');
const net = require('net');
const path = require('path');

const [serverBinary, dataDir, modules] = process.argv.slice(2);
const BrAPI = require(path.join(modules, '@solgenomics/brapijs'));
const fetch = require(path.join(modules, 'node-fetch'));

function fail(message) {
  console.error('FAIL: ' + message);
  process.exitCode = 1;
}
function check(condition, message) {
  if (!condition) fail(message);
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const {port} = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function startServer(port) {
  return new Promise((resolve, reject) => {
    const child = spawn(serverBinary, ['--dir', dataDir, '--listen', `127.0.0.1:${port}`],
                        {stdio: ['ignore', 'ignore', 'pipe']});
    let log = '';
    child.stderr.on('data', (chunk) => {
      log += chunk;
      if (log.includes('serving')) resolve(child);
    });
    child.once('exit', (code) => reject(new Error(`the server ended (${code}): ${log}`)));
  });
}

// A BrAPI.js node's data as a promise.
function all(node) {
  return new Promise((resolve) => node.all(resolve));
}

async function json(url, options) {
  const response = await fetch(url, options);
  check(response.ok, `${url}: ${response.status}`);
  return response.json();
}

async function main(base) {
  const client = () => BrAPI(base, 'v2.1');
  const total = async (call) =>
    (await json(`${base}/${call}${call.includes('?') ? '&' : '?'}pageSize=1`)).metadata.pagination.totalCount;

  // Every germplasm, attribute and attribute value, page by page.
  for (const [name, call, pageSize, key] of [
         ['germplasm', 'germplasm', 1000, 'germplasmDbId'],
         ['attributes', 'attributes', 3, 'attributeDbId'],
         ['attributevalues', 'attributevalues', 10000, 'attributeValueDbId']]) {
    const items = await all(client()[name]({pageSize}));
    const expected = await total(call);
    check(items.length === expected, `${name}: ${items.length} items of ${expected}`);
    check(new Set(items.map((d) => d[key])).size === expected, `${name}: repeated or missing ids`);
    console.log(`${name}: ${items.length} items`);
  }

  const germplasm = (await json(`${base}/germplasm?pageSize=5`)).result.data;
  const [first, second] = germplasm;

  // Each search call, read again through its searchResultsDbId.
  const searches = [
    ['search_germplasm', {germplasmNames: [first.germplasmName, second.germplasmName]},
     'search/germplasm', 'germplasmDbId'],
    ['search_attributes', {dataTypes: ['Numerical']}, 'search/attributes', 'attributeDbId'],
    ['search_attributevalues', {germplasmDbIds: [first.germplasmDbId], attributeDbIds: ['glu-a1', 'rmax']},
     'search/attributevalues', 'attributeValueDbId'],
  ];
  for (const [method, params, call, key] of searches) {
    const found = (await all(client()[method](Object.assign({pageSize: 2}, params)))).map((d) => d[key]);
    const direct = (await json(`${base}/${call}`, {method: 'POST', body: JSON.stringify(Object.assign({pageSize: 1000}, params)),
                                                  headers: {'Content-Type': 'application/json'}})).result.data.map((d) => d[key]);
    check(found.length > 0 && JSON.stringify(found) === JSON.stringify(direct),
          `${method}: ${JSON.stringify(found)} against ${JSON.stringify(direct)}`);
    console.log(`${method}: ${found.length} found`);
  }

  // A list parameter, which BrAPI.js sends as one value with commas.
  const listed = (await all(client().germplasm({germplasmDbId: [first.germplasmDbId, second.germplasmDbId]})))
                     .map((d) => d.germplasmDbId);
  check(JSON.stringify(listed.sort()) === JSON.stringify([first.germplasmDbId, second.germplasmDbId].sort()),
        `a comma list found ${JSON.stringify(listed)}`);

  // An empty page still calls back, with nothing.
  const none = await all(client().germplasm({germplasmName: 'NO SUCH LINE', pageSize: 50}));
  check(none.length === 0, `an empty listing gave ${none.length} items`);

  // The MCPD of a line.
  const mcpd = await all(client().germplasm_mcpd({germplasmDbId: first.germplasmDbId}));
  check(mcpd.length === 1 && mcpd[0].germplasmDbId === first.germplasmDbId && mcpd[0].genus === 'Triticum',
        `mcpd: ${mcpd.length} answers, ${mcpd.map((d) => `${d.germplasmDbId} ${d.genus}`)}`);
  console.log('comma list, empty page and mcpd: done');
}

(async () => {
  const port = await freePort();
  const server = await startServer(port);
  // A client that never calls back is a failure, not a hang.
  const watchdog = setTimeout(() => {
    fail('BrAPI.js did not finish');
    server.kill();
    process.exit(1);
  }, 240000);
  try {
    await main(`http://127.0.0.1:${port}/brapi/v2`);
  } catch (e) {
    fail(e.stack || String(e));
  } finally {
    clearTimeout(watchdog);
    server.kill();
  }
})();
