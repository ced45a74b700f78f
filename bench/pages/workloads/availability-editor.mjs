// The availability editor: open it for the first employee, add time off
// that covers every day from today for ten years, and save; the editor
// refuses because the employee's upcoming bookings would break. Timed in the
// page's own clock from the submit of the dialog on the screen to the task
// after the next animation frame (the refusal on the screen). The check reads the employee's own
// upcoming bookings only, each against that day's bookings, so it grows with
// one employee's share of the document. The dialog is closed again and
// nothing is saved: the refusal comes before any save.

import { median } from '../median.mjs';

const GOAL_MS = 100;

export async function measure(page, { rounds, size }) {
  const { times, refusal, upcoming } = await page.evaluate(async (count) => {
    const painted = () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
    const employee = db.staff[0];
    const today = dateKey();
    const booked = db.appointments.filter((booking) => booking.staff === employee.id && booking.date > today
      && (booking.status === 'Confirmed' || booking.status === 'Pending')).length;
    // Without an upcoming booking the save would go ahead; the workload saves nothing.
    if (!booked) throw new Error('the first employee has no upcoming booking to protect');
    const measured = [];
    let shown = '';
    for (let round = 0; round < count; round += 1) {
      openEmployeeAvailability(employee.id);
      availabilityDialog.querySelector('[data-add-time-off]').click();
      const rows = availabilityDialog.querySelectorAll('[data-time-off]');
      const until = rows[rows.length - 1].querySelector('[name="off-to"]');
      until.value = `${Number(today.slice(0, 4)) + 10}${today.slice(4)}`;
      const form = availabilityDialog.querySelector('form');
      // The owner presses Save on the dialog as it stands on the screen.
      await painted();
      const started = performance.now();
      form.requestSubmit();
      await painted();
      measured.push(performance.now() - started);
      shown = document.getElementById('availability-error')?.textContent ?? '';
      availabilityDialog.close();
      if (!shown.startsWith('Reschedule ')) break;
    }
    return { times: measured, refusal: shown, upcoming: booked };
  }, rounds);
  const value = median(times);
  const sizeText = size.appointments.toLocaleString('en-GB');
  const refused = refusal.startsWith('Reschedule ');
  return {
    lines: [`availability editor, save refused for ${upcoming.toLocaleString('en-GB')} upcoming bookings: `
      + `${value.toFixed(1)} ms (refusal: "${refusal.slice(0, 60)}…")`],
    goals: [[`availability editor refusal within ${GOAL_MS} ms at ${sizeText} (${value.toFixed(1)} ms)`,
      refused && value <= GOAL_MS]],
  };
}
