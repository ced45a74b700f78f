// The booking rules over the whole loaded document, in the signed-in page:
// the waiting list's slot search for the busiest employee (one that finds
// its slots, and one that finds none and so searches all 60 days), and the
// rules the editor asks of one booking (overlap, shop hours, the
// employee's availability). Reads `db` only: nothing is changed or saved.

const SEARCH_GOAL_MS = 200;
const RULES_GOAL_MS = 100;

export async function measure(page, { rounds, size }) {
  const figures = await page.evaluate((count) => {
    const median = (values) => {
      const sorted = [...values].sort((a, b) => a - b);
      const middle = Math.floor(sorted.length / 2);
      return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
    };
    const timed = (work) => {
      const times = [];
      let answer;
      for (let round = 0; round < count; round += 1) {
        const started = performance.now();
        answer = work();
        times.push(performance.now() - started);
      }
      return { ms: median(times), answer };
    };
    const day = localBookingDate();
    const upcoming = new Map();
    for (const booking of db.appointments) {
      if (booking.date >= day && booking.status !== 'Cancelled' && booking.status !== 'No-show') {
        upcoming.set(booking.staff, (upcoming.get(booking.staff) ?? 0) + 1);
      }
    }
    const [busiest = db.staff[0].id, bookings = 0] = [...upcoming].sort((a, b) => b[1] - a[1])[0] ?? [];
    const entry = (duration) => ({
      id: 'bench-entry', clientId: '', client: 'Bench customer', contact: '', service: db.services[0]?.name ?? '',
      staff: busiest, duration, price: 0, earliestDate: day, notes: '', createdAt: new Date().toISOString(),
    });
    const search = (duration) => {
      const { ms, answer } = timed(() => availableWaitingSlots(entry(duration), db, day));
      return { ms, slots: answer.length, last: answer.at(-1)?.date ?? '' };
    };
    const moved = db.appointments.find((booking) => booking.staff === busiest && booking.date >= day)
      ?? db.appointments[0];
    const booking = { ...moved, time: moved.time === '23:45' ? '23:30' : '10:05' };
    const rules = timed(() => [BookingModel.conflict(db.appointments, booking),
      BookingModel.validateHours(booking, db.settings), employeeAvailabilityError(booking, db)]);
    return {
      busiest: db.staff.find((employee) => employee.id === busiest)?.name ?? busiest,
      bookings, found: search(60), none: search(240), rules: { ms: rules.ms, answers: rules.answer },
    };
  }, rounds);
  const ms = (value) => `${value.toFixed(1)} ms`;
  const { found, none, rules } = figures;
  const lines = [
    `rules: slot search for ${figures.busiest} (${figures.bookings} upcoming bookings):`,
    `  60 minutes: ${ms(found.ms)}, ${found.slots} slots, the last on ${found.last || 'none'}`,
    `  240 minutes, where hardly anything fits in 60 days: ${ms(none.ms)}, ${none.slots} slots`,
    `rules: overlap, shop hours and availability of one booking over ${size.appointments} appointments: ${ms(rules.ms)}`
      + ` (${rules.answers.map((answer) => JSON.stringify(answer)).join(', ')})`,
  ];
  const goals = [
    [`slot search for a busy employee within ${SEARCH_GOAL_MS} ms (${ms(Math.max(found.ms, none.ms))})`,
      Math.max(found.ms, none.ms) <= SEARCH_GOAL_MS],
    [`the rules of one booking within ${RULES_GOAL_MS} ms (${ms(rules.ms)})`, rules.ms <= RULES_GOAL_MS],
  ];
  return { lines, goals };
}
