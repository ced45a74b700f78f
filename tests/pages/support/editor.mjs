// Helpers of the appointment dialog's browser suites: open the dialog, read what the core stored, and wait for alerts.

import assert from 'node:assert/strict';

import { dayFrom, FIXED_NOW, FIXED_TODAY } from './documents.mjs';

// Opens the dialog as the frame's clicks do: an id edits that booking, a
// client id books that client, neither starts a new booking.
export async function openEditor(page, id = '', clientId = '') {
  await page.evaluate(([booking, client]) => openAppointment(booking, client), [id, clientId]);
  await page.waitForSelector('#modal[open]');
}

// The document the core holds now.
export async function storedDocument(host) {
  const answer = await host.invoke('main', 'load_bookings');
  assert.equal(answer.ok, true, answer.error);
  return answer.value;
}

export function alertMessages(page) {
  return page.$$eval('#toast .app-alert-message', (messages) => messages.map((message) => message.textContent));
}

export async function waitForAlert(page, text) {
  await page.waitForFunction((wanted) => [...document.querySelectorAll('#toast .app-alert-message')]
    .some((message) => message.textContent === wanted), text);
}

// Fills the customer step of a new booking with a valid customer.
export async function fillNewCustomer(page, { name = 'Ruvini Fernando', phone = '+94 77 555 0101', nic = '901234567V',
  gender = 'female' } = {}) {
  await page.fill('#appointment-client', name);
  await page.fill('#appointment-contact', phone);
  await page.fill('#appointment-nic', nic);
  await page.selectOption('#appointment-gender', gender);
}

export async function goToStepTwo(page) {
  await page.click('[data-next-step]');
  await page.waitForSelector('[data-step="2"]:not([hidden])');
}

// What the dialog shows: its step, error line and the field that has focus.
export function dialogState(page) {
  return page.evaluate(() => ({
    open: document.querySelector('#modal').open,
    step: appointmentStep,
    error: document.querySelector('#form-error').textContent,
    focused: document.activeElement?.name || document.activeElement?.id || '',
  }));
}

// The core refuses to store a booking dated before its today, so a document
// with past bookings is saved while the host's clock reads two days earlier,
// and the clock is put back before the test's page opens.
export async function seedDocument(host, document) {
  await host.setClock({ now: `${dayFrom(FIXED_TODAY, -2)}T09:00:00` });
  const saved = await host.invoke('main', 'save_bookings', { data: document });
  assert.equal(saved.ok, true, saved.error);
  await host.setClock({ now: FIXED_NOW });
}

// `browser` (of useBrowser) whose tests take their `document` through
// seedDocument, so that it may hold past bookings.
export function withPastBookings(browser) {
  return {
    test(name, body, { document, ...options } = {}) {
      return browser.test(name, async (desk) => {
        if (document !== undefined) await seedDocument(desk.host, document);
        await body(desk);
      }, { ...options, signedIn: true });
    },
  };
}
