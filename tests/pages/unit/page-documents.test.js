'use strict';

// The two window pages: head, regions, and the order in which style sheets and
// page scripts load. Later work adds files to the pages; these tests keep every
// addition at its place in the load order and every listed file present.

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { describe, test } = require('node:test');

const {
  byId, byTag, classesOf, descendants, elementsOf, find, hasClasses, parseHtml, textOf,
} = require('./html-outline.js');
const { configuredConstant, readUiFile, uiFileExists } = require('./page-context.js');

// Load orders. A row names a file by its base name; the two QR libraries keep
// their own file names, so they are matched by a pattern.
const QR_ENCODER = /^(qrcode|qr[-_.]?(encoder|generator))[^/]*\.js$/i;
const QR_DECODER = /^(jsqr|qr[-_.]?decoder)[^/]*\.js$/i;
const MAIN_STYLE_SHEETS = [
  'styles', 'themes', 'motion', 'responsive', 'booking-upgrades', 'access-borderless',
  'reference-theme', 'dashboard-tour',
];
const MAIN_SCRIPTS = [
  'desktop-bridge', 'model', 'service-pricing', 'employee-availability', 'booking-rules',
  'release-info', 'product-settings', 'preferences', 'icons', 'workspace-session', 'overview',
  'motion', 'customer-details', 'directory', 'pagination', 'performance', 'app-alerts', 'morphdom', 'typed-marks', 'busy-controls', 'keyed-redraw',
  'typed-date-fields', 'reports',
  'report-pdf', 'appointment-destination', 'appointment-wizard', 'app', 'appointment-date-filters',
  'catalog-dialog', QR_ENCODER, 'regular-customer',
  'client-history', QR_DECODER, 'customer-passes', 'automatic-scanner',
  'language-packs', 'languages', 'accessibility', 'booking-upgrades', 'availability-editor',
  'automatic-backups', 'reference-ui', 'access-window', 'user-guide', 'dashboard-tour', 'access',
];
const SPLASH_STYLE_SHEETS = ['styles', 'themes', 'motion', 'reference-theme'];
const SPLASH_SCRIPTS = ['desktop-bridge', 'release-info', 'launch-splash'];

const PAGES = [
  {
    file: 'index.html',
    title: 'Orvane Bookings',
    styleSheets: MAIN_STYLE_SHEETS,
    scripts: MAIN_SCRIPTS,
  },
  {
    file: 'splash.html',
    title: 'Starting Orvane Bookings',
    styleSheets: SPLASH_STYLE_SHEETS,
    scripts: SPLASH_SCRIPTS,
  },
];

const PAGE_POLICY =
  "default-src 'self'; style-src 'self'; script-src 'self'; img-src 'self' data:; " +
  'connect-src ipc: http://orvane.localhost';

const documents = new Map(PAGES.map(({ file }) => [file, parseHtml(readUiFile(file))]));

function rowMatches(row, reference) {
  const base = path.posix.basename(reference);
  return row instanceof RegExp ? row.test(base) : base === `${row}${path.extname(base)}`;
}

// What is wrong with a page's list of references against a load order: a
// reference that fits no row, or one whose row does not come after the rows
// already seen (out of order, or listed twice).
function loadOrderProblems(references, order) {
  const problems = [];
  let previous = -1;
  for (const reference of references) {
    const position = order.findIndex((row) => rowMatches(row, reference));
    if (position === -1) {
      problems.push(`${reference} has no place in the load order`);
    } else if (position <= previous) {
      problems.push(`${reference} is out of order or listed twice`);
    } else {
      previous = position;
    }
  }
  return problems;
}

// The build copies the QR libraries in from their npm packages.
const VENDORED_LIBRARIES = {
  'qrcode.js': 'node_modules/qrcode-generator/qrcode.js',
  'jsQR.js': 'node_modules/jsqr/dist/jsQR.js',
  'morphdom.js': 'node_modules/morphdom/dist/morphdom-umd.js',
};

function vendoredLibraryExists(reference) {
  return Object.hasOwn(VENDORED_LIBRARIES, reference)
    && fs.existsSync(path.join(__dirname, '..', '..', '..', VENDORED_LIBRARIES[reference]));
}

function assertLoadOrder(references, order, extension) {
  for (const reference of references) {
    assert.equal(path.extname(reference), extension, `${reference} is not a ${extension} file`);
    assert.ok(uiFileExists(reference) || vendoredLibraryExists(reference),
      `${reference} does not exist in ui/ nor among the QR libraries the build copies in`);
  }
  assert.deepEqual(loadOrderProblems(references, order), []);
}

function styleSheetsOf(document) {
  return descendants(document)
    .filter((node) => node.tag === 'link' && node.attributes.rel === 'stylesheet')
    .map((node) => node.attributes.href);
}

function scriptsOf(document) {
  return descendants(document).filter((node) => node.tag === 'script');
}

describe('load order', () => {
  test('rows pick out the right files', () => {
    const cases = [
      ['motion.js', 'motion', true],
      ['scripts/motion.js', 'motion', true],
      ['motion.css', 'motion', true],
      ['motion-extra.js', 'motion', false],
      ['app.js', 'app', true],
      ['app-alerts.js', 'app', false],
      ['qrcode.js', QR_ENCODER, true],
      ['vendor/qrcode-generator.js', QR_ENCODER, true],
      ['jsQR.js', QR_ENCODER, false],
      ['jsQR.js', QR_DECODER, true],
      ['qrcode.js', QR_DECODER, false],
    ];
    for (const [reference, row, expected] of cases) {
      assert.equal(rowMatches(row, reference), expected, `${reference} against ${row}`);
    }
  });

  test('the order check refuses unknown, repeated and out-of-order references', () => {
    const order = ['styles', 'themes', 'motion'];
    const cases = [
      [['styles.css', 'motion.css'], 0],
      [[], 0],
      [['themes.css', 'styles.css'], 1],
      [['styles.css', 'styles.css'], 1],
      [['styles.css', 'unknown.css', 'themes.css'], 1],
      [['motion.css', 'themes.css', 'styles.css'], 2],
    ];
    for (const [references, problemCount] of cases) {
      assert.equal(loadOrderProblems(references, order).length, problemCount, references.join(' '));
    }
  });

  for (const { file, styleSheets, scripts } of PAGES) {
    test(`${file} loads present style sheets in the specified order`, () => {
      assertLoadOrder(styleSheetsOf(documents.get(file)), styleSheets, '.css');
    });

    test(`${file} loads present page scripts in the specified order`, () => {
      const sources = scriptsOf(documents.get(file)).map((node) => node.attributes.src);
      assert.ok(sources.every(Boolean), 'every script names its file');
      assertLoadOrder(sources, scripts, '.js');
    });
  }

  for (const { file } of PAGES) {
    test(`${file} loads the bridge first and the release info too`, () => {
      const sources = scriptsOf(documents.get(file)).map((node) => node.attributes.src);
      assert.equal(sources[0], 'desktop-bridge.js');
      assert.ok(sources.includes('release-info.js'));
    });
  }
});

function headOf(file) {
  return byTag(documents.get(file), 'head');
}

function bodyOf(file) {
  return byTag(documents.get(file), 'body');
}

describe('page heads', () => {
  for (const { file, title } of PAGES) {
    test(`${file} declares its character set first, then the viewport, and its title`, () => {
      const [charset, viewport] = elementsOf(headOf(file));
      assert.equal(charset.attributes.charset?.toLowerCase(), 'utf-8');
      assert.equal(viewport.attributes.name, 'viewport');
      assert.equal(viewport.attributes.content, 'width=device-width, initial-scale=1');
      assert.equal(textOf(byTag(headOf(file), 'title')), title);
    });
  }

  test('the main page sets its own policy before anything it could load', () => {
    const head = elementsOf(headOf('index.html'));
    const policy = head[2];
    assert.equal(policy.tag, 'meta');
    assert.equal(policy.attributes['http-equiv'], 'Content-Security-Policy');
    assert.equal(policy.attributes.content, PAGE_POLICY);
    const loading = head.findIndex((node) => node.tag === 'link' || node.tag === 'script');
    assert.ok(loading === -1 || loading > 2);
  });

  test("the main page's policy lets it reach the program's command endpoint", () => {
    const policy = find(headOf('index.html'), (node) => 'http-equiv' in node.attributes);
    const connect = policy.attributes.content.split('; ').find((d) => d.startsWith('connect-src '));
    assert.deepEqual(connect.split(' ').slice(1), ['ipc:', configuredConstant('kCommandChannelEndpoint')]);
  });

  test('the main page names its icon as an SVG image that exists', () => {
    const icon = find(headOf('index.html'), (node) => node.tag === 'link' && node.attributes.rel === 'icon');
    assert.equal(icon.attributes.href, 'assets/app-icon.svg');
    assert.equal(icon.attributes.type, 'image/svg+xml');
    assert.ok(uiFileExists(icon.attributes.href));
  });
});

// The page policy refuses inline code, so a page that relied on it would
// silently lose that code in the window.
describe('no inline code', () => {
  for (const { file } of PAGES) {
    test(`${file} has no inline script, style element, style attribute or handler`, () => {
      for (const node of descendants(documents.get(file))) {
        const where = `<${node.tag}> in ${file}`;
        assert.notEqual(node.tag, 'style', where);
        if (node.tag === 'script') assert.equal(node.rawText.trim(), '', where);
        for (const [name, value] of Object.entries(node.attributes)) {
          assert.notEqual(name, 'style', where);
          assert.ok(!name.startsWith('on'), `${name} on ${where}`);
          assert.ok(!/^\s*javascript:/i.test(value), `${name} on ${where}`);
        }
      }
    });
  }
});

// A region is described by a check on the element and a name for messages.
const region = (name, check) => ({ name, check });

const MAIN_BODY_REGIONS = [
  region('start-up section', (node) => node.tag === 'section' && node.attributes.id === 'startup-screen'),
  region('ambient one', (node) => hasClasses(node, 'ambient', 'one')),
  region('ambient two', (node) => hasClasses(node, 'ambient', 'two')),
  region('ambient three', (node) => hasClasses(node, 'ambient', 'three')),
  region('access screen', (node) =>
    node.tag === 'section' && node.attributes.id === 'auth-screen' &&
    node.attributes['aria-label'] === 'Workspace sign in'),
  region('hidden workspace shell', (node) => hasClasses(node, 'shell') && 'hidden' in node.attributes),
  region('appointment dialog', (node) => node.tag === 'dialog' && node.attributes.id === 'modal'),
  region('alert host', (node) => node.attributes.id === 'toast' && node.attributes.role === 'status'),
];

function assertRegions(file, regions) {
  const children = elementsOf(bodyOf(file));
  regions.forEach(({ name, check }, index) => {
    assert.ok(children[index] && check(children[index]), `${file}: region ${index + 1} is not the ${name}`);
  });
  const rest = children.slice(regions.length);
  assert.ok(rest.every((node) => node.tag === 'script'), `${file}: only page scripts follow the regions`);
}

describe('page bodies', () => {
  test('the main page starts light and holds its regions in order, scripts last', () => {
    assert.equal(bodyOf('index.html').attributes['data-theme'], 'light');
    assertRegions('index.html', MAIN_BODY_REGIONS);
  });

  test('the ambient blocks and the access screen start empty', () => {
    const body = bodyOf('index.html');
    const empty = elementsOf(body).filter((node) => classesOf(node).includes('ambient'));
    empty.push(byId(body, 'auth-screen'));
    for (const node of empty) {
      assert.equal(elementsOf(node).length + textOf(node).length, 0, node.markup);
    }
  });

  test('the workspace shell holds sidebar, header, notification bar, content and footer in order', () => {
    const shell = find(bodyOf('index.html'), (node) => hasClasses(node, 'shell'));
    const parts = elementsOf(shell);
    assert.deepEqual(parts.map((node) => node.tag), ['aside', 'header', 'details', 'main', 'footer']);
    assert.ok(hasClasses(parts[0], 'sidebar'));
    assert.equal(parts[2].attributes.id, 'notification-bar');
    assert.ok('hidden' in parts[2].attributes);
    assert.equal(parts[3].attributes.id, 'content');
  });

  test('the splash page holds only the start-up section, then its scripts', () => {
    const body = bodyOf('splash.html');
    assert.deepEqual(classesOf(body), ['launch-splash']);
    assert.equal(body.attributes['data-theme'], 'light');
    assertRegions('splash.html', MAIN_BODY_REGIONS.slice(0, 1));
  });
});

// The start-up section's parts, in order, as the launch scripts find them.
const STARTUP_CARD_PARTS = [
  (node) => hasClasses(node, 'startup-art') && node.attributes['aria-hidden'] === 'true',
  (node) => node.tag === 'video' && node.attributes.id === 'launch-video' && hasClasses(node, 'launch-video'),
  (node) => hasClasses(node, 'startup-content'),
  (node) => hasClasses(node, 'splash-motto') && node.attributes['aria-hidden'] === 'true',
  (node) => hasClasses(node, 'startup-footer'),
  (node) => node.tag === 'button' && node.attributes.id === 'splash-enter' && hasClasses(node, 'splash-enter'),
];

function startupSection(file) {
  return byId(documents.get(file), 'startup-screen');
}

describe('start-up section', () => {
  test('is the same in both pages', () => {
    const markup = (file) => {
      const source = readUiFile(file);
      const start = source.indexOf('<section id="startup-screen"');
      return source.slice(start, source.indexOf('</section>', start)).replace(/\s+/g, ' ');
    };
    assert.equal(markup('index.html'), markup('splash.html'));
  });

  test('is labelled and holds one card with its parts in order', () => {
    const section = startupSection('splash.html');
    assert.ok(hasClasses(section, 'startup-screen'));
    assert.equal(section.attributes['aria-label'], 'Opening Orvane Bookings');
    const cards = elementsOf(section);
    assert.equal(cards.length, 1);
    assert.ok(hasClasses(cards[0], 'startup-card', 'splash-cinema'));
    const parts = elementsOf(cards[0]);
    assert.equal(parts.length, STARTUP_CARD_PARTS.length);
    STARTUP_CARD_PARTS.forEach((check, index) => assert.ok(check(parts[index]), parts[index].markup));
  });

  test('has an empty, muted, inline video hidden from assistive technology', () => {
    const video = byId(startupSection('splash.html'), 'launch-video');
    assert.equal(video.attributes.preload, 'auto');
    for (const flag of ['muted', 'playsinline']) assert.ok(flag in video.attributes, flag);
    assert.equal(video.attributes['aria-hidden'], 'true');
    assert.equal(video.attributes.src, undefined);
    assert.equal(elementsOf(video).length + textOf(video).length, 0);
  });

  test('shows the brand logo at 48 by 48 and a disabled Enter button', () => {
    const section = startupSection('splash.html');
    const brand = find(section, (node) => hasClasses(node, 'startup-brand'));
    const logo = byTag(brand, 'img');
    assert.equal(logo.attributes.src, 'assets/app-icon.svg');
    assert.deepEqual([logo.attributes.width, logo.attributes.height], ['48', '48']);
    assert.ok(uiFileExists(logo.attributes.src));
    const enter = byId(section, 'splash-enter');
    assert.ok('disabled' in enter.attributes);
    assert.equal(enter.attributes.type, 'button');
  });

  test('has the status as a polite live region and an empty version element', () => {
    const section = startupSection('splash.html');
    const status = byId(section, 'startup-status');
    assert.equal(status.tag, 'p');
    assert.equal(status.attributes.role, 'status');
    assert.equal(status.attributes['aria-live'], 'polite');
    assert.equal(textOf(byId(section, 'startup-version')), '');
  });

  test('reads exactly the launch texts, with the decorative marks hidden', () => {
    const section = startupSection('splash.html');
    const content = find(section, (node) => hasClasses(node, 'startup-content'));
    const [brand, eyebrow, heading, version, loading] = elementsOf(content);
    assert.ok(hasClasses(brand, 'startup-brand'));
    const texts = [
      [eyebrow, '✧ YOUR BUSINESS. BEAUTIFULLY ORGANIZED.'],
      [heading, 'Orvane\nBookings'],
      [version, 'Desktop edition · Version'],
      [loading, 'Starting your desktop workspace…'],
      [find(section, (node) => hasClasses(node, 'splash-motto')), 'A LITTLE ORDER.\nA WORLD OF POSSIBILITIES.'],
      [find(section, (node) => hasClasses(node, 'startup-footer')), 'Powered by Orvane Solutions'],
      [byId(section, 'splash-enter'), 'Enter →'],
    ];
    for (const [node, text] of texts) assert.equal(textOf(node), text, node.markup);

    assert.equal(heading.tag, 'h1');
    assert.deepEqual(elementsOf(heading).map((node) => [node.tag, textOf(node)]), [['br', ''], ['span', 'Bookings']]);
    const hidden = (node) => node.attributes['aria-hidden'] === 'true';
    const hiddenSpans = (node) => elementsOf(node).filter(hidden).map(textOf);
    assert.deepEqual(hiddenSpans(version), ['·']);
    assert.deepEqual(hiddenSpans(byId(section, 'splash-enter')), ['→']);
    assert.equal(textOf(find(byTag(section, 'footer'), (node) => node.tag === 'strong')), 'Orvane Solutions');
    assert.ok(find(loading, (node) => hidden(node) && classesOf(node).some((c) => c.endsWith('dot'))));
  });
});
