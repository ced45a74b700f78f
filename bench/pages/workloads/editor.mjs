// The appointment dialog: open it on an existing booking, change the time
// and see the availability hint, timed in the page's own clock from the call
// that opens it to the task after the next animation frame (the hint on the
// screen). The availability rules look at the whole document on every change,
// so this grows with the number of appointments. The dialog is closed again
// and nothing is saved.

import { median } from '../median.mjs';

const GOAL_MS = 100;

export async function measure(page, { rounds, size }) {
  const { times, hint } = await page.evaluate(async (count) => {
    const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    // A booking from the middle of the document, which the rules compare
    // with all the others.
    const booking = db.appointments[Math.floor(db.appointments.length / 2)];
    const dialog = document.getElementById('modal');
    const measured = [];
    let shown = '';
    for (let round = 0; round < count; round += 1) {
      const started = performance.now();
      openAppointment(booking.id);
      const time = document.getElementById('appointment-time');
      time.value = round % 2 ? '10:15' : '14:45';
      time.dispatchEvent(new Event('input', { bubbles: true }));
      shown = document.getElementById('appointment-availability-hint')?.textContent ?? '';
      await painted();
      measured.push(performance.now() - started);
      dialog.close();
    }
    return { times: measured, hint: shown };
  }, rounds);
  const value = median(times);
  const sizeText = size.appointments.toLocaleString('en-GB');
  return {
    lines: [`appointment dialog, open + time change + availability hint: ${value.toFixed(1)} ms (hint: "${hint}")`],
    goals: [[`appointment dialog open + time change + hint within ${GOAL_MS} ms at ${sizeText} (${value.toFixed(1)} ms)`,
      value <= GOAL_MS && hint !== '']],
  };
}
