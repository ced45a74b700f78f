// Self-identifying booking documents for the crash test. Save number n is one
// of a few sizes (100 to 19,000 appointments) with every appointment's notes
// and the first client's notes set to `save n`, so that a document read back
// tells which save it is, and a document mixed from two saves shows it.
//
// The documents are valid for a host whose wall clock stays within the first
// weeks after FIXED_NOW: every appointment lies 60 days or more after it, four
// staff take twenty half-hour visits a day each, so nothing overlaps.

import { BookingDocument, FIXED_TODAY, dayFrom } from '../pages/support/documents.mjs';

export const SIZES = Object.freeze([100, 1_000, 5_000, 19_000]);

const STAFF = ['Asha Perera', 'Ravi Fernando', 'Mina Costa'];
const VISITS_PER_DAY = 20;
const FIRST_DAY = 60;
const CLIENT_EVERY = 6;

function timeOf(slot) {
  const minutes = 8 * 60 + slot * 30;
  return `${String(Math.floor(minutes / 60)).padStart(2, '0')}:${String(minutes % 60).padStart(2, '0')}`;
}

function baseDocument(appointments) {
  const builder = new BookingDocument({ today: FIXED_TODAY, business: 'Crash Studio' });
  for (const name of STAFF) builder.employee({ name });
  builder.service({ name: 'Cut', duration: 30, price: 2000 });
  const clients = Math.ceil(appointments / CLIENT_EVERY);
  for (let n = 1; n <= clients; n += 1) {
    builder.client({ name: `Client ${n}`, phone: `077${String(n).padStart(7, '0')}` });
  }
  // One appointment through the builder gives the record's shape; the rest
  // are copies of it, since the builder looks every name up.
  builder.appointment({ client: 'Client 1', service: 'Cut' });
  const document = builder.build();
  const [template] = document.appointments;
  const staffIds = document.staff.map((member) => member.id);
  const perDay = VISITS_PER_DAY * staffIds.length;
  document.appointments = Array.from({ length: appointments }, (_, index) => {
    const client = document.clients[Math.floor(index / CLIENT_EVERY)];
    const day = FIRST_DAY + Math.floor(index / perDay);
    const within = index % perDay;
    return {
      ...template,
      id: `a${index + 1}`,
      client: client.name,
      clientId: client.id,
      phone: client.phone,
      staff: staffIds[within % staffIds.length],
      date: dayFrom(FIXED_TODAY, day),
      time: timeOf(Math.floor(within / staffIds.length)),
    };
  });
  return document;
}

const bases = new Map();

// The JSON text of save `serial` at `size` appointments. The base documents
// are built once and stamped in place, then written out at once.
export function documentText(serial, size) {
  if (!bases.has(size)) bases.set(size, baseDocument(size));
  const document = bases.get(size);
  const mark = `save ${serial}`;
  for (const appointment of document.appointments) appointment.notes = mark;
  document.clients[0].notes = mark;
  return JSON.stringify(document);
}

// { serial, whole, why }: which save `document` is, and whether all of it is
// that save (`sizes` maps each serial to the size it was sent with).
export function identify(document, sizes) {
  const appointments = document?.appointments;
  if (!Array.isArray(appointments) || appointments.length === 0) {
    return { serial: null, whole: false, why: 'no appointments' };
  }
  const match = /^save (\d+)$/.exec(appointments[0].notes ?? '');
  if (!match) return { serial: null, whole: false, why: `first notes ${JSON.stringify(appointments[0].notes)}` };
  const serial = Number(match[1]);
  const mark = match[0];
  if (sizes.has(serial) && appointments.length !== sizes.get(serial)) {
    return { serial, whole: false, why: `${appointments.length} appointments, save ${serial} had ${sizes.get(serial)}` };
  }
  const stranger = appointments.findIndex((appointment) => appointment.notes !== mark);
  if (stranger >= 0) {
    return { serial, whole: false, why: `appointment ${stranger} says ${JSON.stringify(appointments[stranger].notes)}` };
  }
  if (document.clients?.[0]?.notes !== mark) {
    return { serial, whole: false, why: `first client says ${JSON.stringify(document.clients?.[0]?.notes)}` };
  }
  return { serial, whole: true, why: '' };
}
