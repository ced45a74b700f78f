// The waiting list: the Waiting list page rendered and painted, and the slot
// search for a customer who prefers the busiest employee, from the click's
// work to the slot dialog painted. The bench's documents carry no waiting
// customers, so the page holds one for the measurement in a document of its
// own (a shallow copy of `db`); nothing is saved, and `db`, the page shown and
// its filters are put back afterwards.

import { median } from '../median.mjs';

const SEARCH_GOAL_MS = 200;

export async function measure(page, { rounds, size }) {
  const timings = await page.evaluate(async (count) => {
    const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const kept = { db, page, query, statusFilter, appointmentDateFrom, appointmentDateTo, offeredSlots };
    const bookings = new Map();
    for (const booking of db.appointments) bookings.set(booking.staff, (bookings.get(booking.staff) ?? 0) + 1);
    const busiest = [...bookings].reduce((a, b) => (b[1] > a[1] ? b : a), ['', -1])[0] || db.staff[0].id;
    const service = db.services[0] ?? { name: 'Appointment', duration: 60, price: 0 };
    const entry = {
      phone: '', email: '', nic: '', gender: '', addressLine1: '', addressLine2: '', city: '', postalCode: '',
      id: 'bench-waiting', clientId: '', client: 'Bench customer', contact: '', service: service.name,
      staff: busiest, duration: service.duration, price: service.price, earliestDate: today, notes: '',
      createdAt: new Date().toISOString(),
    };
    const renders = [];
    const search = [];
    let slots = 0;
    try {
      db = { ...kept.db, waitlist: [...(kept.db.waitlist ?? []), entry] };
      for (let round = 0; round < count; round += 1) {
        navigate('Overview');
        await painted();
        let started = performance.now();
        navigate('Waiting list');
        await painted();
        renders.push(performance.now() - started);

        started = performance.now();
        findWaitingSlot(entry.id);
        await painted();
        search.push(performance.now() - started);
        slots = offeredSlots.length;
        document.getElementById('slot-dialog')?.close();
      }
    } finally {
      document.getElementById('slot-dialog')?.close();
      ({ db, page, query, statusFilter, appointmentDateFrom, appointmentDateTo, offeredSlots } = kept);
      render();
    }
    return { renders, search, slots, employee: busiest, bookings: bookings.get(busiest) ?? 0 };
  }, rounds);
  const renderMs = median(timings.renders);
  const searchMs = median(timings.search);
  const at = `${size.appointments.toLocaleString('en-GB')} appointments`;
  return {
    lines: [
      `waiting list: page rendered and painted ${renderMs.toFixed(1)} ms`,
      `waiting list: slot search for the busiest employee (${timings.bookings} bookings), `
        + `dialog painted with ${timings.slots} slots ${searchMs.toFixed(1)} ms`,
    ],
    goals: [
      [`slot search within ${SEARCH_GOAL_MS} ms at ${at} (${searchMs.toFixed(1)} ms)`, searchMs <= SEARCH_GOAL_MS],
    ],
  };
}
