-- The card journal as the shops send it. A shop's credential only adds its
-- own rows here: it never reads, locks or changes a card. The owner's job
-- (CentreApply) moves the cards from these rows. What the job decides stays
-- on the row for its shop and the card's issuer to read: nCardMoved 0 new,
-- 1 taken (nLinkCount: the count of the card it took), -1 refused, 2 waits
-- for the owner, 6 waits for the row before it in the card's chain (or for
-- the card); sWaitReason says why.
alter table public.tCst_CardExchange
  add column nLinkCount integer,
  add column sWaitReason text,
  add column bOwnerApproved boolean not null default false,
  add column dtDecided timestamptz;
create index tCst_CardExchange_new on public.tCst_CardExchange (sCardNo) where nCardMoved = 0;
create index tCst_CardExchange_open on public.tCst_CardExchange (sCardNo, dtYmd, sExchID) where nCardMoved in (0, 2, 6);
create index tCst_CardExchange_link on public.tCst_CardExchange (sCardNo, nLinkCount) where nCardMoved = 1;

-- What a row does to its card's balance. Kinds 2 and 4 take their amounts
-- off (written as paid, not negative); 8 moves them off (negative); a return
-- (9) is a movement like the others: its amounts are the card's value and
-- the fee the card was issued with (cFee, the card's cCardCost), which the
-- card never held, so it leaves the card at nothing; 5 is cash and moves no
-- card; every other kind adds.
create function public.CentreRowDelta(nKind integer, cPay numeric, cFree numeric, cFee numeric) returns numeric
language sql immutable
as $$
  select case
           when nKind in (2, 4) then -(coalesce(cPay, 0) + coalesce(cFree, 0))
           when nKind = 9 then coalesce(cPay, 0) + coalesce(cFree, 0) + coalesce(cFee, 0)
           when nKind = 5 then 0
           else coalesce(cPay, 0) + coalesce(cFree, 0)
         end
$$;

-- Why a row is no movement any counter makes, whatever its card: a kind the
-- counter does not write, an amount with the wrong sign for its kind, or
-- more than the chain lets one row move. Null for a row that may be one.
create function public.CentreRowRefusal(nKind integer, cPay numeric, cFree numeric, out sKind text, out sReason text)
language plpgsql stable security definer set search_path = public, pg_temp
as $$
declare
  pay numeric := coalesce(cPay, 0);
  free numeric := coalesce(cFree, 0);
  rowLimit numeric := public.CentreLimit('CardRowLimit', 100000);
begin
  if nKind is null or nKind not in (0, 1, 2, 3, 4, 5, 7, 8, 9, 99) then
    sKind := 'kind';
    sReason := format('卡交易类型%s不是门店记的卡交易类型', coalesce(nKind::text, '(空)'));
  elsif nKind in (8, 9) and (pay > 0 or free > 0) then
    sKind := 'sign';
    sReason := format('卡交易类型%s把钱移出会员卡，金额不能为正(本金%s，赠送%s)', nKind, trim_scale(pay), trim_scale(free));
  elsif nKind not in (8, 9) and (pay < 0 or free < 0) then
    sKind := 'sign';
    sReason := format('卡交易类型%s的金额不能为负(本金%s，赠送%s)', nKind, trim_scale(pay), trim_scale(free));
  elsif abs(pay) + abs(free) > rowLimit then
    sKind := 'row-limit';
    sReason := format('卡交易金额%s超过每笔的上限%s', trim_scale(abs(pay) + abs(free)), trim_scale(rowLimit));
  end if;
end
$$;

-- A journal row arriving from a shop: its own (the sender's number), a
-- movement a counter can make, and once sent it keeps its card, kind and
-- amounts; sent again it replaces the sender's own row and keeps what the
-- owner's job decided. The job is woken at the commit.
create function public.CentrePutJournalRow() returns trigger
language plpgsql security definer set search_path = public, pg_temp
set lock_timeout = '5s' set statement_timeout = '30s'
as $$
declare
  cur public.tCst_CardExchange;
  v record;
  shop boolean := public.CentreIsShop();
begin
  if shop and NEW.sShopNo is distinct from public.CentreShopNo() then
    raise exception '店号与中心登录用户不符';
  end if;
  select * into cur from public.tCst_CardExchange d where d.sExchID = NEW.sExchID and d.sShopNo = NEW.sShopNo;
  if found then
    if (cur.sCardNo, cur.nFlag, cur.cCashPay, cur.cFreeCost) is distinct from
       (NEW.sCardNo, NEW.nFlag, NEW.cCashPay, NEW.cFreeCost) then
      perform public.CentreRefuse(NEW.sShopNo, TG_TABLE_NAME, 'changed', NEW.sExchID,
                                  format('卡交易记录%s已记入中心，卡号、类型和金额不能再改', NEW.sExchID),
                                  to_jsonb(NEW));
      return null;
    end if;
    NEW.nCardMoved := cur.nCardMoved;
    NEW.nLinkCount := cur.nLinkCount;
    NEW.sWaitReason := cur.sWaitReason;
    NEW.bOwnerApproved := cur.bOwnerApproved;
    NEW.dtDecided := cur.dtDecided;
    delete from public.tCst_CardExchange d where d.sExchID = NEW.sExchID and d.sShopNo = NEW.sShopNo;
    return NEW;
  end if;
  select * into v from public.CentreRowRefusal(NEW.nFlag, NEW.cCashPay, NEW.cFreeCost);
  if v.sKind is not null then
    perform public.CentreRefuse(NEW.sShopNo, TG_TABLE_NAME, v.sKind, NEW.sExchID, v.sReason, to_jsonb(NEW));
    return null;
  end if;
  if shop then
    NEW.nCardMoved := 0;
    NEW.nLinkCount := null;
    NEW.sWaitReason := null;
    NEW.bOwnerApproved := false;
    NEW.dtDecided := null;
  end if;
  perform pg_notify('centre_moves', '');
  return NEW;
end
$$;

revoke all on function public.CentreRowDelta(integer, numeric, numeric, numeric),
  public.CentreRowRefusal(integer, numeric, numeric), public.CentrePutJournalRow() from public;

alter table public.tCst_CardExchange enable row level security;
create policy own_shop on public.tCst_CardExchange to centre_shop
  using (sShopNo = public.CentreShopNo()) with check (sShopNo = public.CentreShopNo());
create trigger put before insert on public.tCst_CardExchange
  for each row execute function public.CentrePutJournalRow();
