// A workspace document whose every text carries markup and script: each
// field's text starts with a label of its own (so a test finds it on the
// screen) followed by pieces that each break out of one place the pages
// write text into: element content, a double- or single-quoted attribute,
// the raw text of a textarea or title, and template forms. Whatever a piece
// would bring in is marked with "pwn" (an element or attribute name) or sets
// window.__pwned, so one walk of the page finds it.
//
// The store keeps every one of these fields (a key it has no place for,
// such as an employee's notes, it drops). The core checks only lengths (the
// customer details' 20 to 200 characters, the account's details' 50 to
// 100), so those fields carry a shorter piece.

import { BookingDocument } from './documents.mjs';

const BREAKOUTS = [
  '<img src=x data-pwn onerror=window.__pwned=1>',
  '"><svg data-pwn onload=window.__pwned=1>',
  "' data-pwn onmouseover='window.__pwned=1",
  '</textarea></title><script data-pwn>window.__pwned=1</script>',
  '</option></select><pwn-mark>',
  "${window.__pwned=1}{{constructor.constructor('window.__pwned=1')()}}",
];
const COMPACT_BREAKOUT = `"'></title><img src=x data-pwn onerror=window.__pwned=1>`;
const SHORT_BREAKOUT = `"'><i data-pwn>`;
export const JAVASCRIPT_URL = 'javascript:window.__pwned=1';
// What the QR pass of the scanned client reads.
const SCANNED_PASS_CODE = '3f2b6c1e-8d4a-4c9b-a7e2-5b1f0c9d8e7a';
export const SCANNED_PASS = `ORVANE:CUSTOMER:1:${SCANNED_PASS_CODE}`;
// A folder's name holds no slash.
export const FOLDER_NAME = `Backups "'><img src=x data-pwn onerror=window.__pwned=1> ' data-pwn onmouseover='x`;

const hostile = (label) => `${label} ${BREAKOUTS.join(' ')}`;
const compactHostile = (label) => `${label} ${COMPACT_BREAKOUT}`;
const shortHostile = (label) => `${label}${SHORT_BREAKOUT}`;

// The owner's account details, as registered.
export const HOSTILE_OWNER = Object.freeze({
  email: 'owner@hostile.example',
  password: 'hostile owner password',
  details: Object.freeze({
    ownerName: compactHostile('Owner'), business: compactHostile('Registered shop'),
    category: compactHostile('Registered category'), phone: shortHostile('0771'),
  }),
});

// Every text of the document, by the field that holds it.
export const TEXT = Object.freeze({
  business: hostile('Shop'),
  category: hostile('Category'),
  shopEmail: shortHostile('shop@example.com'),
  shopPhone: shortHostile('0112'),
  address: hostile('Address'),
  currency: shortHostile('EUR'),
  bookingStatus: shortHostile('Default'),
  openingTime: shortHostile('09:00'),
  employee: hostile('Employee'),
  typedEmployee: compactHostile('Typed'),
  employeeColour: shortHostile('#6366f1'),
  role: hostile('Role'),
  roleColour: `#538bc6" data-pwn="`,
  employeeCode: shortHostile('EMP-'),
  timeOffReason: hostile('Leave'),
  service: hostile('Service'),
  durationService: hostile('Priced by length'),
  client: hostile('Client'),
  regularClient: hostile('Regular'),
  scannedClient: hostile('Scanned'),
  phone: shortHostile('0771'),
  email: compactHostile('mail@example.com'),
  nic: shortHostile('NIC'),
  gender: shortHostile('female'),
  addressLine1: compactHostile('Street'),
  addressLine2: compactHostile('Floor'),
  city: compactHostile('City'),
  postalCode: shortHostile('10'),
  passCode: hostile('Pass'),
  clientNotes: hostile('Client notes'),
  status: hostile('Status'),
  notes: hostile('Booking notes'),
  formerService: hostile('Former service'),
  waitingNotes: hostile('Waiting notes'),
  clientId: shortHostile('client'),
  waitingId: shortHostile('waiting'),
  employeeId: shortHostile('staff'),
  timeOffId: shortHostile('off'),
});

const customerDetails = {
  phone: TEXT.phone, email: TEXT.email, nic: TEXT.nic, gender: TEXT.gender, addressLine1: TEXT.addressLine1,
  addressLine2: TEXT.addressLine2, city: TEXT.city, postalCode: TEXT.postalCode,
};

const WEEK = Array.from({ length: 7 }, (_, index) => ({
  closed: index === 0, open: '08:00', close: '18:00', breakStart: '', breakEnd: '',
}));

function hostileSettings(settings) {
  Object.assign(settings, {
    business: TEXT.business, category: TEXT.category, email: TEXT.shopEmail, phone: TEXT.shopPhone,
    address: TEXT.address, website: JAVASCRIPT_URL, currency: TEXT.currency, bookingStatus: TEXT.bookingStatus,
    hours: WEEK.map((day, index) => ({ closed: day.closed, open: index === 1 ? TEXT.openingTime : day.open,
      close: day.close })),
  });
}

// The records' ids, which the pages write into attributes, carry a piece too.
function hostileIds(document) {
  const client = document.clients.find((record) => record.name === TEXT.client);
  for (const record of [...document.appointments, ...document.waitlist]) {
    if (record.clientId === client.id) record.clientId = TEXT.clientId;
  }
  client.id = TEXT.clientId;
  document.waitlist[0].id = TEXT.waitingId;
  const employee = document.staff.find((record) => record.name === TEXT.employee);
  for (const booking of document.appointments) {
    if (booking.staff === employee.id) booking.staff = TEXT.employeeId;
  }
  employee.id = TEXT.employeeId;
}

// Yesterday's bookings make a history and a report; save it while the
// core's clock reads an earlier day (seedDocument).
export function hostileDocument() {
  const document = new BookingDocument()
    .employee({
      name: TEXT.employee, role: TEXT.role, employeeCode: TEXT.employeeCode, photo: JAVASCRIPT_URL,
      color: TEXT.employeeColour,
      availability: {
        useBusinessHours: false, days: WEEK, bufferMinutes: 0,
        timeOff: [{ id: TEXT.timeOffId, startDate: '2025-07-01', endDate: '2025-07-02', reason: TEXT.timeOffReason }],
      },
    })
    .service({ name: TEXT.service, duration: 30, price: 2500, category: TEXT.category })
    .service({ name: TEXT.durationService, duration: 60, price: 4000, pricingMode: 'duration', baseDuration: 30,
      basePrice: 2000 })
    .client({ name: TEXT.client, ...customerDetails, contact: TEXT.phone, notes: TEXT.clientNotes })
    .client({ name: TEXT.regularClient, ...customerDetails, contact: TEXT.phone, regular: true,
      passCode: TEXT.passCode })
    .client({ name: TEXT.scannedClient, ...customerDetails, contact: TEXT.phone, regular: true,
      passCode: SCANNED_PASS_CODE })
    .appointment({ client: TEXT.client, service: TEXT.service, employee: TEXT.employee, inDays: -1,
      status: 'Completed', deposit: 500, ...customerDetails, contact: TEXT.phone, notes: TEXT.notes })
    .appointment({ client: TEXT.client, service: TEXT.service, employee: TEXT.employee, time: '11:00',
      status: TEXT.status, ...customerDetails, contact: TEXT.phone, notes: TEXT.notes })
    .appointment({ client: TEXT.regularClient, service: TEXT.durationService, employee: TEXT.employee, inDays: 1,
      ...customerDetails, contact: TEXT.phone, notes: TEXT.notes })
    .appointment({ client: TEXT.regularClient, service: TEXT.service, inDays: 2, time: '14:00', status: 'Pending' })
    // Within the hour, so the notification bar shows it.
    .appointment({ client: TEXT.client, service: TEXT.service, employee: TEXT.employee, time: '09:30' })
    .waiting({ client: TEXT.client, service: TEXT.service, inDays: 3, notes: TEXT.waitingNotes })
    .waiting({ client: TEXT.regularClient, service: TEXT.durationService, inDays: 4, notes: TEXT.waitingNotes })
    .build();
  hostileSettings(document.settings);
  document.roles = ['Owner', TEXT.role, 'Employee'];
  document.roleColors = { [TEXT.role]: TEXT.roleColour };
  document.appointments[3].service = TEXT.formerService;
  for (const entry of document.waitlist) Object.assign(entry, customerDetails);
  hostileIds(document);
  return document;
}

// Runs in the page before its own scripts: records every element or
// attribute a payload brings in, even one that is gone again by the time a
// test looks, until the next walk (window.__hostileWalk) hands them over as
// texts.
export const WATCH_SCRIPT = `(() => {
  const URL_ATTRIBUTES = new Set(['href', 'src', 'action', 'formaction', 'xlink:href', 'poster', 'data']);
  // The pages embed no other document.
  const FRAMES = new Set(['iframe', 'frame', 'object', 'embed']);
  const traces = [];
  // The element, and the nearest named element around it, to find the markup that made it.
  const where = (element) => {
    const around = element.parentElement?.closest('[id]');
    const classes = typeof element.className === 'string' ? element.className.trim().split(/\\s+/).filter(Boolean) : [];
    return [element.localName, ...classes].join('.') + (around ? ' in #' + around.id : '');
  };
  const attributeTrace = (element, attribute) => {
    const { name, value } = attribute;
    if (/^on/i.test(name)) return where(element) + ' has the handler attribute ' + name;
    if (/pwn/i.test(name)) return where(element) + ' has the attribute ' + name;
    if (URL_ATTRIBUTES.has(name) && /^\\s*javascript:/i.test(value)) return where(element) + ' ' + name + '=' + value;
    return '';
  };
  const elementTraces = (element) => {
    const found = [];
    if (/pwn/i.test(element.localName)) found.push('a <' + element.localName + '> element');
    if (FRAMES.has(element.localName)) found.push('a <' + element.localName + '> element');
    if (element.localName === 'script' && !element.src) {
      found.push('an inline script: ' + element.textContent.slice(0, 80));
    }
    for (const attribute of element.attributes) {
      const trace = attributeTrace(element, attribute);
      if (trace) found.push(trace);
    }
    return found;
  };
  const note = (found) => { for (const trace of found) if (!traces.includes(trace)) traces.push(trace); };
  const noteTree = (node) => {
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    note(elementTraces(node));
    for (const element of node.querySelectorAll('*')) note(elementTraces(element));
  };
  new MutationObserver((records) => {
    for (const record of records) {
      if (record.type === 'attributes') {
        const attribute = record.target.getAttributeNode(record.attributeName);
        if (attribute) note([attributeTrace(record.target, attribute)].filter(Boolean));
      } else {
        record.addedNodes.forEach(noteTree);
      }
    }
  }).observe(document, { childList: true, subtree: true, attributes: true });
  // What was recorded since the last walk, and what the page holds now.
  Object.defineProperty(window, '__hostileWalk', {
    value: () => {
      noteTree(document.documentElement);
      if (window.__pwned !== undefined) note(['window.__pwned was set']);
      return traces.splice(0);
    },
  });
})();`;

// What the payloads brought into `page` since the last call, and what of it
// is still there (empty when nothing).
export function hostileTraces(page) {
  return page.evaluate(() => window.__hostileWalk());
}

// The texts of `texts` that `page` does not show within `selector`: in an
// element's text, a control's value, or a title, label or alt attribute.
export function missingTexts(page, selector, texts) {
  return page.evaluate(([within, wanted]) => {
    const roots = [...document.querySelectorAll(within)];
    const shown = roots.flatMap((root) => [root, ...root.querySelectorAll('*')]).flatMap((element) => [
      element.textContent, element.value, element.getAttribute('title'), element.getAttribute('aria-label'),
      element.getAttribute('alt'),
    ]).filter((text) => typeof text === 'string' && text);
    return wanted.filter((text) => !shown.some((one) => one.includes(text)));
  }, [selector, texts]);
}
